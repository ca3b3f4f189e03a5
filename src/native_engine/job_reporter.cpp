/*
 * Moves a job's entry through its phases and tells the page about each change. The small steps go
 * through `update`, which finds the entry under the engine lock, applies a change and emits the
 * status after unlocking. Completion has its own path because it must store the session under the
 * same lock. A final phase is never overwritten.
 */
#include "job_reporter.hpp"

#include <algorithm>

namespace kelvorin::engine {

// `change` returns whether it altered the entry; only then is an event sent. The result is whether
// the job is still running afterwards, so it is false after `fail` or `cancelled`.
template <class Change>
bool JobReporter::update(const Change& change) {
  Json status;
  {
    auto guard = state_.lock();
    if (!guard) return alive_ = false;
    auto it = guard->data().jobs.find(job_id_);
    if (it == guard->data().jobs.end()) return alive_ = false;
    JobEntry& job = *it->second;
    const bool changed = change(job);
    // Remembered even when nothing changed, so `advance` can skip the lock next time.
    last_progress_ = job.progress;
    last_stage_ = job.stage;
    alive_ = job.phase == JobPhase::kRunning;
    if (!changed) return alive_;
    // Copied under the lock, since the entry may be changed or erased once it is released.
    status = job_status_json(job);
  }
  // Outside the lock: the host may take its time delivering it.
  events_.emit(kJobStatusEvent, status);
  return alive_;
}

bool JobReporter::enter_running() {
  return update([](JobEntry& job) {
    // Only a queued job enters running; a second call changes nothing and still returns true while
    // it runs.
    if (job.phase != JobPhase::kQueued) return false;
    job.phase = JobPhase::kRunning;
    job.progress = std::max(job.progress, 1);
    job.stage = "readingLeft";
    return true;
  });
}

bool JobReporter::advance(int progress, const char* stage) {
  progress = std::min(progress, 99);
  // Answers from the last known state without locking, which keeps frequent calls from long loops
  // cheap.
  if (progress <= last_progress_ && stage == last_stage_) return alive_;
  return update([&](JobEntry& job) {
    if (job.phase != JobPhase::kRunning) return false;
    // A new stage with a lower number keeps the progress: at 40, a call with 30 changes only the
    // stage.
    const int next = std::max(job.progress, progress);
    if (next == job.progress && job.stage == stage) return false;
    job.progress = next;
    job.stage = stage;
    return true;
  });
}

void JobReporter::fail(const std::string& message) {
  update([&](JobEntry& job) {
    if (is_final(job.phase)) return false;
    job.phase = JobPhase::kFailed;
    job.error = message;
    return true;
  });
}

void JobReporter::cancelled() {
  update([](JobEntry& job) {
    if (is_final(job.phase)) return false;
    job.phase = JobPhase::kCancelled;
    job.stage = "cancelled";
    return true;
  });
}

void JobReporter::complete(std::shared_ptr<ResultSession> session,
                           const std::atomic<bool>& cancel) {
  Json status;
  {
    auto guard = state_.lock();
    if (!guard) return;
    auto it = guard->data().jobs.find(job_id_);
    if (it == guard->data().jobs.end()) return;
    JobEntry& job = *it->second;
    if (is_final(job.phase)) return;
    // Read under the lock, so the choice and the phase it leads to are published as one step.
    if (cancel.load()) {
      job.phase = JobPhase::kCancelled;
      job.stage = "cancelled";
    } else {
      job.phase = JobPhase::kCompleted;
      job.stage = "completed";
      job.progress = 100;
      // Copied first, because the session pointer itself is moved into the store below.
      std::string id = session->session_id;
      job.session_id = id;
      guard->data().sessions.add(std::move(id), std::move(session));
    }
    status = job_status_json(job);
  }
  events_.emit(kJobStatusEvent, status);
}

}  // namespace kelvorin::engine
