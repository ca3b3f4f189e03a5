#pragma once
// The cancellation flag a job shares with the store, as long loops see it.
// Work that notices the flag returns early with an incomplete result; the job
// checks the flag again and throws that result away.

#include <atomic>

namespace kelvorin::engine {

class CancelToken {
 public:
  CancelToken() = default;
  // Either flag cancels; a helper of a job adds its own to the job's.
  explicit CancelToken(const std::atomic<bool>* flag, const std::atomic<bool>* also = nullptr)
      : flag_(flag), also_(also) {}
  bool requested() const { return set(flag_) || set(also_); }

 private:
  static bool set(const std::atomic<bool>* f) {
    return f != nullptr && f->load(std::memory_order_relaxed);
  }
  const std::atomic<bool>* flag_ = nullptr;
  const std::atomic<bool>* also_ = nullptr;
};

}  // namespace kelvorin::engine
