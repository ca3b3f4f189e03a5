#pragma once
// The window's side of command-line launches: this process's own request and
// the ones later launches forward. It hands them to the page through the
// launch board and gives each launch its exit status when the page is done
// with it; a launch of this process that waits ends the program then.

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "launch_board.hpp"
#include "single_instance.hpp"

namespace kelvorin::host {

class LaunchHost {
 public:
  LaunchHost(engine::NativeEngineState& state, engine::EventSink& events);

  LaunchBoard& board() { return board_; }
  void set_window(GtkWidget* window) { window_ = window; }

  // This process's own command line; an error is its message (exit status 2).
  engine::Status submit_own(const LaunchOptions& options);

  // A later launch's command line (see ForwardedLaunch).
  int forwarded(GApplicationCommandLine* line, const std::vector<std::string>& args,
                const std::string& cwd);

  // The window is closing: every launch still open gets its status.
  void window_closed() {
    closing_ = true;
    window_ = nullptr;
    board_.close_all();
  }

  int exit_status() const { return exit_status_; }

 private:
  void done(const std::string& id, int status, const std::string& message);

  LaunchBoard board_;
  GtkWidget* window_ = nullptr;
  std::string own_request_;
  bool own_waits_ = false;
  int exit_status_ = 0;
  bool closing_ = false;
  std::map<std::string, GApplicationCommandLine*> waiting_;  // main thread only
};

}  // namespace kelvorin::host
