#include "thread_pool.hpp"

#include <algorithm>

namespace kelvorin::engine {

ThreadPool::ThreadPool(std::size_t threads, std::vector<std::size_t> limits)
    : limits_(std::move(limits)) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::submit(std::function<void()> task, std::size_t task_class) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back({std::move(task), task_class});
  }
  ready_.notify_one();
}

bool ThreadPool::runnable(std::size_t task_class) const {
  if (task_class >= limits_.size() || limits_[task_class] == 0) return true;
  return task_class >= running_.size() || running_[task_class] < limits_[task_class];
}

std::deque<ThreadPool::Task>::iterator ThreadPool::next_task() {
  // The oldest task whose class is under its cap; a capped class waits
  // without holding up the tasks queued behind it.
  return std::find_if(tasks_.begin(), tasks_.end(),
                      [this](const Task& t) { return runnable(t.task_class); });
}

void ThreadPool::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock,
                  [this] { return (stopping_ && tasks_.empty()) || next_task() != tasks_.end(); });
      auto it = next_task();
      if (it == tasks_.end()) return;  // stopping, and nothing is left
      task = std::move(*it);
      tasks_.erase(it);
      if (running_.size() <= task.task_class) running_.resize(task.task_class + 1, 0);
      ++running_[task.task_class];
    }
    task.run();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --running_[task.task_class];
    }
    // A task of a capped class may have become runnable, for any worker.
    ready_.notify_all();
  }
}

}  // namespace kelvorin::engine
