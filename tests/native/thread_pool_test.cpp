#include "thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

using test::Gate;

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
    gate.wait_for(3);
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
