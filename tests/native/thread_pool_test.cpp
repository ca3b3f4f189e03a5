#include "thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace kelvorin::engine {
namespace {

// A gate blocking tasks until opened; counts how many are waiting at it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int waiting = 0;
  void pass() {
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  void wait_for_waiting(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return waiting >= n; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(ThreadPool, ACappedClassNeverHoldsEveryWorkerAndQuickTasksPassIt) {
  Gate gate;
  std::atomic<int> blocked_done{0};
  {
    ThreadPool pool(4, {0, 2, 1});  // class 1 may hold two workers, class 2 one
    for (int i = 0; i < 10; ++i) {
      pool.submit(
          [&] {
            gate.pass();
            ++blocked_done;
          },
          1);
      pool.submit(
          [&] {
            gate.pass();
            ++blocked_done;
          },
          2);
    }
    gate.wait_for_waiting(3);
    // Twenty blocked tasks are queued ahead; quick ones still run, one after another.
    for (int i = 0; i < 5; ++i) {
      std::promise<void> ran;
      pool.submit([&ran] { ran.set_value(); }, 0);
      ran.get_future().get();
    }
    {
      std::lock_guard<std::mutex> lock(gate.mutex);
      EXPECT_EQ(gate.waiting, 3);  // never more than the caps allow
    }
    gate.release();
  }  // the destructor drains every queued task
  EXPECT_EQ(blocked_done.load(), 20);
}

}  // namespace
}  // namespace kelvorin::engine
