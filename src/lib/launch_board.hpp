#pragma once
// The comparisons the command line asked for, between the launch that named
// them and the page that shows them. The page takes each request once, reads
// only the files it names (by index, never by path), and reports when the
// tab opened, was refused or closed; the launch learns its exit status from
// that. A merge request also writes its result, to its output file only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "command_table.hpp"
#include "git_paths.hpp"
#include "json.hpp"
#include "native_engine_state.hpp"
#include "result.hpp"

namespace kelvorin::host {

// Limits of what goes to the page, the same as the intake's.
struct LaunchLimits {
  std::uint64_t page_text_bytes = 20ull << 20;  // larger texts go to the native engine
  std::uint64_t page_file_bytes = 200ull << 20;
};

class LaunchBoard {
 public:
  // `done` is told, once per request, the exit status of the launch that made it.
  using Done =
      std::function<void(const std::string& request_id, int status, const std::string& message)>;

  LaunchBoard(engine::NativeEngineState& state, LaunchLimits limits = {});

  void on_done(Done done) { done_ = std::move(done); }
  // Called (off the lock) when a request waits to be taken.
  void on_pending(std::function<void()> pending) { pending_ = std::move(pending); }

  // Builds a request from checked options; the error is the launch's message.
  engine::Result<std::string> submit(const LaunchOptions& options);

  // The page's side.
  engine::Json take();
  engine::Result<engine::Json> read_file(const std::string& request_id, std::uint64_t index);
  engine::Result<engine::Json> report(const std::string& request_id, const std::string& outcome,
                                      const std::string& message);
  engine::Result<engine::Json> save_merge(const std::string& request_id, const std::string& text);

  // The window closes: a merge not saved, or a request never shown, ends with
  // status 1, a comparison that was shown with 0.
  void close_all();

 private:
  struct Request {
    LaunchOptions options;
    engine::Json record;
    std::vector<std::string> files;     // index -> absolute path
    std::vector<std::string> file_ids;  // index -> identifier to save back to, or ""
    std::vector<std::uint64_t> caps;
    bool taken = false;
    bool opened = false;
  };

  engine::Result<engine::Json> file_side(Request& r, const std::string& path,
                                         const std::optional<std::string>& label,
                                         bool allow_native);
  void finish(const std::string& id, int status, const std::string& message = {});

  engine::NativeEngineState& state_;
  LaunchLimits limits_;
  Done done_;
  std::function<void()> pending_;
  std::mutex mutex_;
  std::map<std::string, Request> requests_;
  std::deque<std::string> queue_;
  std::uint64_t counter_ = 0;
};

// The page's commands over the board: launch_take_request, launch_read_file,
// launch_report and launch_save_merge.
void register_launch_commands(engine::CommandTable& table, LaunchBoard& board);

// The event that tells the page a request waits.
inline constexpr const char* kLaunchEvent = "kelvorin://launch-request";

// Replaces the merge output `path` by `text` so that a reader sees the old
// file or the whole new one, and says in the merge's words what failed.
engine::Status write_merge_output(const std::string& path, const std::string& text);

// The page's merge result (UTF-8, its line endings as they are) in the
// encoding and byte-order mark of the merge's input files (their bytes, local
// first); a character that encoding cannot hold stops it with its line named.
engine::Result<std::string> encode_merge_output(const std::string& text,
                                                const std::vector<std::string>& inputs,
                                                const std::string& output_name);

// The file's bytes travel to the page as the engine's base64.
using engine::base64_encode;

}  // namespace kelvorin::host
