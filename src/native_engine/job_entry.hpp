#pragma once
// One comparison job as the store keeps it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "json.hpp"

namespace kelvorin::engine {

enum class JobPhase { kQueued, kRunning, kCompleted, kFailed, kCancelled };

const char* phase_word(JobPhase phase);
inline bool is_final(JobPhase phase) {
  return phase == JobPhase::kCompleted || phase == JobPhase::kFailed ||
         phase == JobPhase::kCancelled;
}

struct JobEntry {
  std::string job_id;
  std::uint64_t sequence = 0;  // order of starting, for pruning the oldest first
  JobPhase phase = JobPhase::kQueued;
  int progress = 0;
  std::string stage = "queued";
  std::optional<std::string> session_id;
  std::optional<std::string> error;
  // Shared with the running work, which checks it between steps and in long loops.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

// The wire form: {jobId, phase, progress, stage, sessionId, error}.
Json job_status_json(const JobEntry& job);

}  // namespace kelvorin::engine
