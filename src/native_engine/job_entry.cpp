/*
 * Turns a job entry into the JSON object that both the status command and the status events send.
 */
#include "job_entry.hpp"

namespace kelvorin::engine {

const char* phase_word(JobPhase phase) {
  switch (phase) {
    case JobPhase::kQueued:
      return "queued";
    case JobPhase::kRunning:
      return "running";
    case JobPhase::kCompleted:
      return "completed";
    case JobPhase::kFailed:
      return "failed";
    case JobPhase::kCancelled:
      return "cancelled";
  }
  // Reached only by a value outside the enumerators; without a `default` the compiler can warn
  // when a new phase has no word.
  return "queued";
}

Json job_status_json(const JobEntry& job) {
  Json out = Json::object();
  out["jobId"] = job.job_id;
  out["phase"] = phase_word(job.phase);
  out["progress"] = job.progress;
  out["stage"] = job.stage;
  // Unset values are written as null, so the same six keys are there in every phase.
  out["sessionId"] = job.session_id ? Json(*job.session_id) : Json(nullptr);
  out["error"] = job.error ? Json(*job.error) : Json(nullptr);
  return out;
}

}  // namespace kelvorin::engine
