/*
 * Runs each job's work on its own thread and keeps the thread with a shared `Done` record until
 * someone joins it. The thread reports its end through that record, which `wait` sleeps on and
 * `start` polls to clear finished runs. `mutex_` guards the map and the closed flag, while each
 * record has its own mutex, so a finishing thread never needs `mutex_`.
 */
#include "job_threads.hpp"

#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include "result_session.hpp"

namespace kelvorin::engine {

Status JobThreads::start(const std::string& job_id, std::shared_ptr<std::atomic<bool>> cancel,
                         std::function<void()> work) {
  static std::once_flag allocator_sized;
  std::call_once(allocator_sized, size_allocator_for_jobs);
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return error("終了処理中です");
  // Finished jobs nobody waited for are joined here, so their threads don't pile up.
  reap_finished_locked();
  auto done = std::make_shared<Done>();
  Run run;
  run.done = done;
  run.cancel = std::move(cancel);
  try {
    // The thread holds its own reference to `done`, so the record outlives its removal from the
    // map. Exceptions are caught inside, as one leaving a thread would end the process.
    run.thread = std::thread([done, work = std::move(work)] {
      std::optional<std::string> failure;
      try {
        work();
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "unknown failure";
      }
      // What the job allocated for reading and comparing is free now; give it
      // back rather than keep it in this thread's arena.
      return_free_memory();
      // The last thing the thread does: after this it touches nothing shared.
      std::lock_guard<std::mutex> done_lock(done->mutex);
      done->finished = true;
      done->failure = std::move(failure);
      done->changed.notify_all();
    });
  } catch (const std::system_error& e) {
    return error(e.what());
  }
  runs_.insert_or_assign(job_id, std::move(run));
  return ok_status();
}

Status JobThreads::wait(const std::string& job_id) {
  std::shared_ptr<Done> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = runs_.find(job_id);
    if (it == runs_.end()) return ok_status();
    // The shared pointer keeps the record alive while `mutex_` is released for the wait, so other
    // jobs can start meanwhile.
    done = it->second.done;
  }
  {
    std::unique_lock<std::mutex> done_lock(done->mutex);
    done->changed.wait(done_lock, [&] { return done->finished; });
  }
  std::thread finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = runs_.find(job_id);
    // Another waiter may have taken the thread already, or the id may name a newer run; comparing
    // the record makes sure only this run is removed.
    if (it != runs_.end() && it->second.done == done) {
      finished = std::move(it->second.thread);
      runs_.erase(it);
    }
  }
  // Not joinable when another caller took the thread.
  if (finished.joinable()) finished.join();
  if (done->failure) return error(*done->failure);
  return ok_status();
}

void JobThreads::cancel_and_join_all() {
  std::map<std::string, Run> runs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Taking the whole map lets the joins below run without the mutex.
    runs.swap(runs_);
  }
  // All flags are raised before the first join, so the jobs wind down side by side rather than one
  // after another.
  for (auto& [id, run] : runs) {
    if (run.cancel) run.cancel->store(true);
  }
  for (auto& [id, run] : runs) {
    if (run.thread.joinable()) run.thread.join();
  }
}

void JobThreads::reap_finished_locked() {
  for (auto it = runs_.begin(); it != runs_.end();) {
    bool finished;
    {
      std::lock_guard<std::mutex> done_lock(it->second.done->mutex);
      finished = it->second.done->finished;
    }
    if (finished) {
      // The join is short: the thread has set `finished` and has only its exit left.
      if (it->second.thread.joinable()) it->second.thread.join();
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kelvorin::engine
