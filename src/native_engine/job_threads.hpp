#pragma once
// The background threads of comparison jobs. They are kept apart from the
// engine lock: a job publishes its progress under that lock, so nobody may
// wait for a job while holding it.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "result.hpp"

namespace kelvorin::engine {

class JobThreads {
 public:
  JobThreads() = default;
  JobThreads(const JobThreads&) = delete;
  JobThreads& operator=(const JobThreads&) = delete;
  ~JobThreads() { cancel_and_join_all(); }

  // Runs `work` on a new thread. Fails once shutting down, or when the system
  // refuses another thread (the reason is then the message).
  Status start(const std::string& job_id, std::shared_ptr<std::atomic<bool>> cancel,
               std::function<void()> work);

  // Waits until the job's work has returned, then joins its thread. A job
  // without a thread here has nothing to wait for. Fails when the work ended
  // abnormally (the reason is then the message).
  Status wait(const std::string& job_id);

  // Sets every job's cancellation flag and joins every thread; later starts
  // are refused.
  void cancel_and_join_all();

 private:
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::optional<std::string> failure;
  };
  struct Run {
    std::thread thread;
    std::shared_ptr<Done> done;
    std::shared_ptr<std::atomic<bool>> cancel;
  };

  // Joins threads whose work has finished; they exit at once.
  void reap_finished_locked();

  std::mutex mutex_;
  bool closed_ = false;
  std::map<std::string, Run> runs_;
};

}  // namespace kelvorin::engine
