#pragma once
// A small fixed pool of worker threads for command calls. Each task belongs to
// a class, and a class may be capped below the pool's size: tasks that can
// block for long (a git process, the end of a job) then never hold every
// worker, and the quick ones behind them still run.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvorin::engine {

class ThreadPool {
 public:
  // `limits[c]` is the most workers tasks of class `c` may hold at once;
  // classes without an entry (and entries of 0) may use every worker.
  explicit ThreadPool(std::size_t threads, std::vector<std::size_t> limits = {});
  ~ThreadPool();  // finishes queued tasks, then joins
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> task, std::size_t task_class = 0);

 private:
  struct Task {
    std::function<void()> run;
    std::size_t task_class;
  };
  void work();
  bool runnable(std::size_t task_class) const;  // with mutex_ held
  std::deque<Task>::iterator next_task();       // with mutex_ held

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  std::vector<std::size_t> limits_;
  std::vector<std::size_t> running_;  // per class
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kelvorin::engine
