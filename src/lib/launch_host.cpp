#include "launch_host.hpp"

#include <cstdio>

#include "main_thread.hpp"
#include "window_close.hpp"

namespace kelvorin::host {

LaunchHost::LaunchHost(engine::NativeEngineState& state, engine::EventSink& events)
    : board_(state) {
  board_.on_pending([&events] { events.emit(kLaunchEvent, engine::Json::object()); });
  board_.on_done([this](const std::string& id, int status, const std::string& message) {
    // The window's own closing settles launches at once; page commands answer from workers.
    if (g_main_context_is_owner(g_main_context_default())) return done(id, status, message);
    run_on_main([this, id, status, message] { done(id, status, message); });
  });
}

engine::Status LaunchHost::submit_own(const LaunchOptions& options) {
  if (options.action == LaunchAction::kWindow || options.action == LaunchAction::kShowHelp ||
      options.action == LaunchAction::kShowVersion) {
    return engine::ok_status();
  }
  auto id = board_.submit(options);
  if (!id) return engine::error(id.error());
  own_request_ = *id;
  own_waits_ = options.wait || options.action == LaunchAction::kMerge;
  return engine::ok_status();
}

int LaunchHost::forwarded(GApplicationCommandLine* line, const std::vector<std::string>& args,
                          const std::string& cwd) {
  auto options = parse_command_line(args, cwd);
  if (!options) {
    print_to_launch(line, options.error());
    return kUsageExitStatus;
  }
  if (options->action == LaunchAction::kShowHelp || options->action == LaunchAction::kShowVersion) {
    // The launch answers these itself; a forwarded one only shows the window.
    options->action = LaunchAction::kWindow;
  }
  // A window hidden by its close button is writing its last data before it goes.
  if (closing_ || window_ == nullptr || !gtk_widget_get_visible(window_)) {
    print_to_launch(line,
                    "ウィンドウを閉じているところです。閉じ終わってからもう一度起動してください。");
    return 1;
  }
  gtk_window_present(GTK_WINDOW(window_));
  if (options->action == LaunchAction::kWindow) return 0;
  auto id = board_.submit(*options);
  if (!id) {
    print_to_launch(line, id.error());
    return kUsageExitStatus;
  }
  // The launch returns when this reference goes, with the status set then.
  waiting_[*id] = G_APPLICATION_COMMAND_LINE(g_object_ref(line));
  return 0;
}

void LaunchHost::done(const std::string& id, int status, const std::string& message) {
  if (id == own_request_) {
    if (status != 0 && !message.empty()) std::fprintf(stderr, "kelvorin: %s\n", message.c_str());
    if (!own_waits_) return;
    exit_status_ = status;
    own_request_.clear();
    if (window_ != nullptr && !closing_) close_window_orderly(window_);
    return;
  }
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  if (status != 0 && !message.empty()) print_to_launch(it->second, message);
  g_application_command_line_set_exit_status(it->second, status);
  g_object_unref(it->second);
  waiting_.erase(it);
}

}  // namespace kelvorin::host
