#pragma once
// Reads a picked source for a job: checks that it is still the file that was
// picked, reads it in chunks within the size limit, refuses binary data, then
// decodes it and cuts it into lines.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cancellation.hpp"
#include "file_system.hpp"
#include "native_engine_state.hpp"
#include "result.hpp"
#include "result_session.hpp"

namespace kelvorin::engine {

inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{2} << 30;
inline constexpr std::size_t kReadChunk = std::size_t{1} << 20;
inline constexpr std::size_t kBinaryProbeBytes = 8192;
inline constexpr std::size_t kMaxLines = 20000000;

// `progress` hears the number of bytes read so far after every chunk. When
// the cancellation flag is seen the result is an error the caller ignores.
Result<SideText> read_source(FileSystem& files, const SourceEntry& source,
                             const CancelToken& cancel,
                             const std::function<void(std::uint64_t)>& progress);

// Reads one source on a thread of its own, so that reading, decoding and
// cutting the right file overlap with the left one's. Its progress is shown
// only when the left side is done: the stages follow one another.
class BackgroundRead {
 public:
  BackgroundRead(FileSystem& files, const SourceEntry& source, const std::atomic<bool>& cancel);
  BackgroundRead(const BackgroundRead&) = delete;
  BackgroundRead& operator=(const BackgroundRead&) = delete;
  // A job that ends early stops the read rather than waiting for all of it.
  ~BackgroundRead();

  // The read's result; `progress` hears the bytes read so far meanwhile.
  Result<SideText> finish(const std::function<void(std::uint64_t)>& progress);

 private:
  FileSystem& files_;
  const SourceEntry& source_;
  const std::atomic<bool>& cancel_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> bytes_{0};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::optional<Result<SideText>> result_;
  std::thread thread_;  // last: started once everything above exists
};

}  // namespace kelvorin::engine
