#include "file_watch.hpp"

#include "chosen_files.hpp"
#include "main_thread.hpp"

namespace kelvorin::host {

using engine::Json;

engine::Result<Json> FileWatch::watch(const std::string& file_id) {
  auto path = engine::chosen_file_path(state_, file_id);
  if (!path) return engine::error(engine::kUnknownChosenFile);
  run_on_main([this, file_id, path = *path] { start(file_id, path); });
  return Json(nullptr);
}

void FileWatch::unwatch(const std::string& file_id) {
  run_on_main([this, file_id] { stop(file_id); });
}

void FileWatch::start(const std::string& file_id, const std::string& path) {
  if (monitors_.count(file_id)) return;
  GFile* file = g_file_new_for_path(path.c_str());
  // Moves are reported as moves, so that an editor's save by renaming a new
  // file over this one counts as a change of this file.
  GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(file);
  if (monitor == nullptr) return;  // nothing to watch with: the save's own check still holds
  g_object_set_data_full(G_OBJECT(monitor), "kelvorin-file-id", g_strdup(file_id.c_str()), g_free);
  g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), this);
  monitors_[file_id] = monitor;
}

FileWatch::~FileWatch() {
  for (auto& [id, monitor] : monitors_) drop(monitor);
}

void FileWatch::stop(const std::string& file_id) {
  auto it = monitors_.find(file_id);
  if (it == monitors_.end()) return;
  drop(it->second);
  monitors_.erase(it);
}

// A change already queued on the main loop may still be delivered after the
// cancel; without its handler it reaches nobody.
void FileWatch::drop(GFileMonitor* monitor) {
  g_signal_handlers_disconnect_by_data(monitor, this);
  g_file_monitor_cancel(monitor);
  g_object_unref(monitor);
}

void FileWatch::on_changed(GFileMonitor* monitor, GFile*, GFile*, GFileMonitorEvent event,
                           gpointer self) {
  switch (event) {
    // A write in progress is told once it settles, by the hint that follows it.
    case G_FILE_MONITOR_EVENT_CHANGED:
    case G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED:
    case G_FILE_MONITOR_EVENT_PRE_UNMOUNT:
    case G_FILE_MONITOR_EVENT_UNMOUNTED:
      return;
    default:
      break;
  }
  const auto* id =
      static_cast<const char*>(g_object_get_data(G_OBJECT(monitor), "kelvorin-file-id"));
  if (id == nullptr) return;
  static_cast<FileWatch*>(self)->events_.emit(kFileChangedEvent, Json{{"fileId", id}});
}

namespace {
struct WatchArgs {
  std::string fileId;
};
}  // namespace

void register_file_watch_commands(engine::CommandTable& table, FileWatch& watch) {
  using engine::arg;
  table.add(engine::command<WatchArgs>(
      "native_watch_chosen_file", {arg("fileId", &WatchArgs::fileId)},
      [&watch](engine::CommandContext&, WatchArgs& a) { return watch.watch(a.fileId); }));
  table.add(engine::command<WatchArgs>(
      "native_unwatch_chosen_file", {arg("fileId", &WatchArgs::fileId)},
      [&watch](engine::CommandContext&, WatchArgs& a) -> engine::Result<Json> {
        watch.unwatch(a.fileId);
        return Json(nullptr);
      }));
}

}  // namespace kelvorin::host
