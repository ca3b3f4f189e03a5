#include "native_engine_state.hpp"

namespace kelvorin::engine {

StateGuard::~StateGuard() {
  if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) {
    poisoned_->store(true);
  }
}

Result<StateGuard> NativeEngineState::lock() {
  if (poisoned_) return error(kStateUnavailableMessage);
  std::unique_lock<std::mutex> lock(mutex_);
  if (poisoned_) return error(kStateUnavailableMessage);
  return StateGuard(std::move(lock), &data_, &poisoned_);
}

NativeEngineState::~NativeEngineState() { shut_down(); }

void NativeEngineState::shut_down() {}

}  // namespace kelvorin::engine
