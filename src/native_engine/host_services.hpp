#pragma once
// What the engine needs from its host: a native file chooser and a way to send
// events to the page. The GTK shell implements these; tests replace them.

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

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Blocks the calling (non-UI) thread until the user chose a file or cancelled.
  // Returns the chosen path, nullopt when the dialog was cancelled, or an error
  // holding only the reason when the chosen item has no local path.
  virtual Result<std::optional<std::string>> pick_file(const OpenFileRequest& request) = 0;
  // The same for a folder. Hosts without a folder chooser answer as if cancelled.
  virtual Result<std::optional<std::string>> pick_folder(const std::string& title) {
    (void)title;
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
class NoDialogs final : public FileDialogs {
 public:
  Result<std::optional<std::string>> pick_file(const OpenFileRequest&) override {
    return std::optional<std::string>();
  }
};

class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, const Json&) override {}
};

}  // namespace kelvorin::engine
