#pragma once
// The one store shared by every native command: picked sources, comparison
// jobs and result sessions. One lock guards all of it and is held briefly.
//
// A holder that unwinds with an exception while holding the lock may have left
// the store half-changed, so the lock is then marked unusable for good and
// every later command reports that the state cannot be obtained.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "chosen_file_entry.hpp"
#include "chosen_file_memory.hpp"
#include "file_system.hpp"
#include "job_threads.hpp"
#include "pick_memory.hpp"
#include "result.hpp"
#include "session_store.hpp"

namespace kelvorin::engine {

inline constexpr const char* kStateUnavailableMessage =
    "ネイティブ比較エンジンの状態を取得できませんでした";

struct SourceEntry {
  std::string path;
  std::string name;
  std::uint64_t size = 0;
  std::optional<std::int64_t> modified_ms;
};

inline constexpr std::size_t kMaxSources = 64;

struct JobEntry;  // defined with the job runner
struct FolderSession;

struct EngineData {
  std::map<std::string, SourceEntry> sources;
  std::map<std::string, std::shared_ptr<JobEntry>> jobs;
  std::uint64_t jobs_started = 0;  // orders jobs by age for pruning
  // Sessions are immutable once stored and shared with readers.
  SessionStore sessions;
  // Folders the user chose, by identifier, and folder comparison sessions.
  std::map<std::string, std::pair<std::string, std::string>> folders;  // path, shown name
  std::map<std::string, std::shared_ptr<FolderSession>> folder_sessions;
  std::uint64_t folder_sessions_started = 0;
  // Files the page may save back to, by identifier.
  std::map<std::string, ChosenFileEntry> chosen_files;
};

class NativeEngineState;

class StateGuard {
 public:
  StateGuard(StateGuard&&) noexcept = default;
  StateGuard& operator=(StateGuard&&) = delete;
  ~StateGuard();

  EngineData& data() { return *data_; }
  EngineData* operator->() { return data_; }

 private:
  friend class NativeEngineState;
  StateGuard(std::unique_lock<std::mutex> lock, EngineData* data, std::atomic<bool>* poisoned)
      : lock_(std::move(lock)),
        data_(data),
        poisoned_(poisoned),
        exceptions_at_entry_(std::uncaught_exceptions()) {}

  std::unique_lock<std::mutex> lock_;
  EngineData* data_;
  std::atomic<bool>* poisoned_;
  int exceptions_at_entry_;
};

class NativeEngineState {
 public:
  NativeEngineState() = default;
  NativeEngineState(const NativeEngineState&) = delete;
  NativeEngineState& operator=(const NativeEngineState&) = delete;
  ~NativeEngineState();

  // Takes the lock, or fails with kStateUnavailableMessage once it is unusable.
  Result<StateGuard> lock();

  // Called once at shutdown (and by the destructor): jobs still running are
  // cancelled and joined so no thread outlives the store. The event sink the
  // jobs report to must stay alive until this returns.
  void shut_down();

  // For tests of the unusable-lock path.
  void mark_unusable() { poisoned_ = true; }

  JobThreads& job_threads() { return job_threads_; }

  // Tests replace the file system to make its calls fail.
  std::shared_ptr<FileSystem> file_system() const;
  void set_file_system(std::shared_ptr<FileSystem> file_system);

  // Where picked files are remembered across restarts; none until the host sets it.
  std::shared_ptr<PickMemory> pick_memory() const;
  void set_pick_memory(std::shared_ptr<PickMemory> memory);
  // Where the files the page may save back to are kept across restarts.
  std::shared_ptr<ChosenFileMemory> chosen_file_memory() const;
  void set_chosen_file_memory(std::shared_ptr<ChosenFileMemory> memory);

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  EngineData data_;
  mutable std::mutex file_system_mutex_;
  std::shared_ptr<FileSystem> file_system_ = system_file_system();
  std::shared_ptr<PickMemory> pick_memory_;
  std::shared_ptr<ChosenFileMemory> chosen_file_memory_;
  // Last member: its threads may still publish into the members above until
  // shut_down has joined them.
  JobThreads job_threads_;
};

}  // namespace kelvorin::engine
