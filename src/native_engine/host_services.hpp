#pragma once
// What the engine needs from its host: a native file chooser and a way to send
// events to the page. The GTK shell implements these; tests replace them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "result.hpp"

namespace kelvorin::engine {

struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;  // shell globs such as "*.txt"
};

struct OpenFileRequest {
  std::string title;
  std::vector<FileFilter> filters;
};

// What a file chooser answers: the chosen path, nullopt when the dialog was
// cancelled, or an error holding only the reason when the chosen item has no
// local path.
using PickedFile = Result<std::optional<std::string>>;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Asks for one file and returns at once; `done` receives the answer exactly
  // once, on a thread that may do blocking work (never the UI thread). The
  // default answers with `pick_file` on the calling thread.
  virtual void request_file(const OpenFileRequest& request, std::function<void(PickedFile)> done) {
    done(pick_file(request));
  }

  // For hosts that have the answer at hand (tests, benchmarks): blocks the
  // calling thread until the user chose or cancelled. Cancels by default.
  virtual PickedFile pick_file(const OpenFileRequest&) { return std::optional<std::string>(); }

  // The same for one folder, titled `title`. Hosts without a folder chooser
  // answer as if cancelled.
  virtual void request_folder(const std::string& title, std::function<void(PickedFile)> done) {
    done(pick_folder(title));
  }
  virtual PickedFile pick_folder(const std::string&) { return std::optional<std::string>(); }

  // The same for a place to save a new file, titled `title` and proposing
  // `suggested_name`; the chooser itself asks before an existing file is
  // replaced. Hosts without a save chooser answer as if cancelled.
  virtual void request_save_path(const std::string& title, const std::string& suggested_name,
                                 std::function<void(PickedFile)> done) {
    done(pick_save_path(title, suggested_name));
  }
  virtual PickedFile pick_save_path(const std::string&, const std::string&) {
    return std::optional<std::string>();
  }
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Called from any thread; the host delivers the event to every window.
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

// Implementations for hosts that have neither (tests, headless use).
class NoDialogs final : public FileDialogs {};

class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, const Json&) override {}
};

}  // namespace kelvorin::engine
