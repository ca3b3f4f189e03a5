#pragma once
// Publishes a running job's phase, stage and progress into its entry in the
// store, and sends the job-status event whenever something the page sees
// changed. Changes apply only while the entry is still there.

#include <atomic>
#include <memory>
#include <string>

#include "host_services.hpp"
#include "job_entry.hpp"
#include "native_engine_state.hpp"
#include "result_session.hpp"

namespace kelvorin::engine {

inline constexpr const char* kJobStatusEvent = "native-engine://job-status";

class JobReporter {
 public:
  JobReporter(NativeEngineState& state, EventSink& events, std::string job_id)
      : state_(state), events_(events), job_id_(std::move(job_id)) {}

  // Each returns false once the job can no longer be published (released, no
  // longer running, or the lock is unusable): the work then stops.
  bool enter_running();
  // Never backwards, at most 99 before completion, and silent when neither
  // the value nor the stage changes.
  bool advance(int progress, const char* stage);

  void fail(const std::string& message);
  void cancelled();
  // Stores the session and completes the job in one step, unless the job was
  // cancelled or forgotten meanwhile: then the session is dropped, so it takes
  // no place in the store that nobody could read.
  void complete(std::shared_ptr<ResultSession> session, const std::atomic<bool>& cancel);

 private:
  template <class Change>
  bool update(const Change& change);

  NativeEngineState& state_;
  EventSink& events_;
  std::string job_id_;
  int last_progress_ = -1;
  std::string last_stage_;
  bool alive_ = true;
};

}  // namespace kelvorin::engine
