#pragma once
// Watching the files a tab shows, so that the page learns when one changes on
// disk: a GIO file monitor per watched file, on the main loop, and one event
// to the page per change. The page then asks the engine whether the bytes
// really differ from what it read (its own saves change the file too).

#include <gio/gio.h>

#include <map>
#include <string>

#include "command_table.hpp"
#include "host_services.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::host {

inline constexpr const char* kFileChangedEvent = "kelvorin://file-changed";

class FileWatch {
 public:
  FileWatch(engine::NativeEngineState& state, engine::EventSink& events)
      : state_(state), events_(events) {}
  // On the main loop: the monitors still watching go with it, so that none
  // reports a later change to a watch that no longer exists.
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Any thread; the monitor itself is made and dropped on the main loop.
  engine::Result<engine::Json> watch(const std::string& file_id);
  void unwatch(const std::string& file_id);

  // Main loop only: how many files are watched (for tests).
  std::size_t watched() const { return monitors_.size(); }

 private:
  static void on_changed(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event,
                         gpointer self);
  void start(const std::string& file_id, const std::string& path);
  void stop(const std::string& file_id);
  void drop(GFileMonitor* monitor);

  engine::NativeEngineState& state_;
  engine::EventSink& events_;
  std::map<std::string, GFileMonitor*> monitors_;  // main loop only
};

// native_watch_chosen_file and native_unwatch_chosen_file.
void register_file_watch_commands(engine::CommandTable& table, FileWatch& watch);

}  // namespace kelvorin::host
