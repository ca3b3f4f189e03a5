#pragma once
// One window per user session: the first launch owns the window and the
// application's name on the session bus; a later launch hands its command
// line to that window and returns the exit status the window gives it.

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin::host {

// Called on the window's main thread for a forwarded launch: its arguments
// (without the program name) and working folder. The handler keeps a
// reference to `line` while the launch must wait, and sets its exit status.
using ForwardedLaunch = std::function<int(
    GApplicationCommandLine* line, const std::vector<std::string>& args, const std::string& cwd)>;

// `unique` false keeps this process to itself (automation runs). Returns the
// exit status of the forwarded launch when another instance runs, or nullopt
// when this process is the one that shows the window.
std::optional<int> forward_or_become_window(const std::vector<std::string>& args, bool unique,
                                            ForwardedLaunch handler);

// Whether a window of this program already owns the session's name.
bool window_is_running();

// Starts the window as a process of its own (this program without files, and
// with `--automation` when asked) and waits until it owns the session's name.
// A launch that waits for its own tab uses it so that closing that tab never
// takes the window and the other tabs with it. False when no session bus is
// there or the window did not come up; the caller then shows the window itself.
bool start_window_process(bool automation);

// Prints a line on the standard error of the launch that sent `line`.
void print_to_launch(GApplicationCommandLine* line, const std::string& text);

}  // namespace kelvorin::host
