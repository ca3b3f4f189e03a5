/*
 * Hands out the shared engine data only under its mutex, as a StateGuard that unlocks when
 * destroyed. A guard unwound by an exception that began after it was taken sets the poisoned flag,
 * and lock() refuses from then on. The file system and both memories sit behind a second mutex, so
 * they can be reached while the data is locked.
 */
#include "native_engine_state.hpp"

namespace kelvorin::engine {

StateGuard::~StateGuard() {
  // A moved-from guard owns no lock and skips this. The flag is set before lock_ is destroyed, so
  // the next holder sees it.
  if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) {
    poisoned_->store(true);
  }
}

Result<StateGuard> NativeEngineState::lock() {
  if (poisoned_) return error(kStateUnavailableMessage);
  std::unique_lock<std::mutex> lock(mutex_);
  // Checked again because the holder this call waited for may have poisoned the state meanwhile.
  if (poisoned_) return error(kStateUnavailableMessage);
  return StateGuard(std::move(lock), &data_, &poisoned_);
}

NativeEngineState::~NativeEngineState() { shut_down(); }

void NativeEngineState::shut_down() { job_threads_.cancel_and_join_all(); }

std::shared_ptr<FileSystem> NativeEngineState::file_system() const {
  std::lock_guard<std::mutex> lock(file_system_mutex_);
  return file_system_;
}

void NativeEngineState::set_file_system(std::shared_ptr<FileSystem> file_system) {
  std::lock_guard<std::mutex> lock(file_system_mutex_);
  file_system_ = std::move(file_system);
}

std::shared_ptr<PickMemory> NativeEngineState::pick_memory() const {
  std::lock_guard<std::mutex> lock(file_system_mutex_);
  return pick_memory_;
}

void NativeEngineState::set_pick_memory(std::shared_ptr<PickMemory> memory) {
  std::lock_guard<std::mutex> lock(file_system_mutex_);
  pick_memory_ = std::move(memory);
}

std::shared_ptr<ChosenFileMemory> NativeEngineState::chosen_file_memory() const {
  std::lock_guard<std::mutex> lock(file_system_mutex_);
  return chosen_file_memory_;
}

void NativeEngineState::set_chosen_file_memory(std::shared_ptr<ChosenFileMemory> memory) {
  std::lock_guard<std::mutex> lock(file_system_mutex_);
  chosen_file_memory_ = std::move(memory);
}

}  // namespace kelvorin::engine
