/*
 * Loads one side of a comparison into memory, from an opened file to decoded text split into
 * lines. BackgroundRead runs the same read_source on a thread of its own and passes the result to
 * finish() through a mutex and condition variable, while an atomic byte count feeds progress.
 * Errors and cancellation come back as results.
 */
#include "source_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>

namespace kelvorin::engine {
namespace {

Error out_of_memory() { return error(std::strerror(ENOMEM)); }
Error cancelled() { return error("cancelled"); }

}  // namespace

Result<SideText> read_source(FileSystem& files, const SourceEntry& source,
                             const CancelToken& cancel,
                             const std::function<void(std::uint64_t)>& progress) {
  const std::string& name = source.name;
  auto file = files.open(source.path);
  if (!file) return error(name + " を開けませんでした: " + file.error());
  auto info = (*file)->info();
  if (!info) return error(name + " を開けませんでした: " + info.error());
  if (!info->regular || info->size != source.size || info->modified_ms != source.modified_ms) {
    return error(name + " は選択後に変更されました。選び直してください");
  }
  if (info->size > kMaxFileBytes) return error(name + " はネイティブ比較の上限を超えています");

  ByteBuffer bytes;
  // One spare byte lets a read past the recorded size show that the file grew.
  if (!bytes.reserve(info->size + 1)) return out_of_memory();
  std::uint64_t total = 0;
  for (;;) {
    if (cancel.requested()) return cancelled();
    if (total == bytes.capacity()) {
      // Reached only when the file has outgrown its recorded size. With 101 bytes held, the next
      // request is 101 + 50 + 1048576 = 1048727. The cap sits one byte above the limit so the size
      // check below can still fire.
      const std::uint64_t grown =
          std::min<std::uint64_t>(total + total / 2 + kReadChunk, kMaxFileBytes + 1);
      if (!bytes.reserve(grown)) return out_of_memory();
    }
    const std::size_t want = std::min<std::uint64_t>(kReadChunk, bytes.capacity() - total);
    auto got = (*file)->read(bytes.data() + total, want);
    if (!got) return error(got.error());
    if (*got == 0) break;
    total += *got;
    bytes.set_size(total);
    if (total > kMaxFileBytes) return error("ファイルが読込上限を超えました");
    if (progress) progress(total);
  }
  file->reset();

  const std::string_view head = bytes.view().substr(0, kBinaryProbeBytes);
  // UTF-16 text normally holds zero bytes ("A" is 41 00 in little-endian), so a byte-order mark
  // exempts it.
  if (head.find('\0') != std::string_view::npos && !starts_with_utf16_bom(bytes.view())) {
    return error(name + " はバイナリファイルのためテキスト比較できません");
  }

  SideText side;
  if (!decode_text(std::move(bytes), cancel, &side.text)) return out_of_memory();
  // A cancelled decode still returns true with partial text, so the flag is checked again before
  // splitting.
  if (cancel.requested()) return cancelled();
  switch (split_lines(side.view(), kMaxLines, cancel, &side.lines)) {
    case SplitOutcome::kDone:
      break;
    case SplitOutcome::kTooManyLines:
      return error(name + " は行数の安全上限（" + std::to_string(kMaxLines) + "行）を超えています");
    case SplitOutcome::kTooLarge:
      return error("ファイルが読込上限を超えました");
    case SplitOutcome::kCancelled:
      return cancelled();
  }
  return side;
}

// The arguments are kept by reference and must outlive this object. If no thread starts, thread_
// stays unjoinable, which is what finish() tests.
BackgroundRead::BackgroundRead(FileSystem& files, const SourceEntry& source,
                               const std::atomic<bool>& cancel)
    : files_(files), source_(source), cancel_(cancel) {
  try {
    thread_ = std::thread([this] {
      auto result = read_source(files_, source_, CancelToken(&cancel_, &stop_),
                                [this](std::uint64_t done) { bytes_.store(done); });
      std::lock_guard<std::mutex> lock(mutex_);
      result_.emplace(std::move(result));
      finished_.notify_all();
    });
  } catch (const std::system_error&) {
    // No thread to be had: the read happens in finish() instead.
  }
}

BackgroundRead::~BackgroundRead() {
  stop_.store(true);
  // The thread uses this object's members, and destroying a joinable std::thread would terminate
  // the program. After a completed finish() nothing is left to join.
  if (thread_.joinable()) thread_.join();
}

Result<SideText> BackgroundRead::finish(const std::function<void(std::uint64_t)>& progress) {
  if (!thread_.joinable()) return read_source(files_, source_, CancelToken(&cancel_), progress);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_.wait_for(lock, std::chrono::milliseconds(20),
                               [this] { return result_.has_value(); })) {
      // The callback runs unlocked so that a slow one cannot keep the reader from storing its
      // result.
      lock.unlock();
      progress(bytes_.load());
      lock.lock();
    }
  }
  thread_.join();
  progress(bytes_.load());
  return std::move(*result_);
}

}  // namespace kelvorin::engine
