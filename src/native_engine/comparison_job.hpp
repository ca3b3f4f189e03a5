#pragma once
// Comparison jobs: starting one under the engine lock, and the work it does on
// its own thread (read both files, compare, build the result session) while it
// reports its phase, stage and progress.

#include <atomic>
#include <memory>
#include <string>

#include "host_services.hpp"
#include "json.hpp"
#include "native_engine_state.hpp"
#include "result.hpp"

namespace kelvorin::engine {

inline constexpr std::size_t kMaxJobs = 64;
inline constexpr std::size_t kPrunedJobs = 32;
inline constexpr std::size_t kMaxActiveJobs = 2;
inline constexpr std::uint64_t kMaxCombinedBytes = std::uint64_t{3} << 30;

struct JobRequest {
  std::string job_id;
  std::shared_ptr<std::atomic<bool>> cancel;
  SourceEntry left;
  SourceEntry right;
  bool ignore_whitespace = false;
};

// The start checks, in order, then the job on a background thread.
// `events` must outlive the job (NativeEngineState::shut_down joins it).
Result<Json> start_comparison(NativeEngineState& state, EventSink& events,
                              const std::string& left_source_id, const std::string& right_source_id,
                              bool ignore_whitespace);

// The job's work; runs on the job's thread.
void run_comparison_job(NativeEngineState& state, EventSink& events, const JobRequest& request);

}  // namespace kelvorin::engine
