#pragma once
// The bridge's side that needs no display: reads the page's message, refuses
// what is malformed or not in the table, runs the command on a worker of the
// command pool and builds the answer the page receives. The GTK glue only
// moves text between this and the web engine.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command_table.hpp"
#include "thread_pool.hpp"

namespace kelvorin::host {

// What the page receives for one call: the result as JSON text (keys in the
// order the command wrote them), or the one error message.
struct BridgeAnswer {
  bool ok = false;
  std::string text;
};

// How many workers the command pool has, and how many each class of command
// may hold at once (0: all). The blocking classes together stay below the
// pool's size, so quick commands always find a worker.
struct PoolShape {
  std::size_t threads = 8;
  std::size_t process_limit = 3;  // git runs, each bounded by its time limit
  std::size_t job_wait_limit = 2;
};

class CommandDispatcher {
 public:
  CommandDispatcher(const engine::CommandTable& table, engine::CommandContext context,
                    PoolShape shape = {});

  // `message` is the page's message as JSON text, {"command": name, "args": {…}}.
  // `answer` is called exactly once: at once for a refused call, else from a
  // worker (or from whatever thread completes a deferred command).
  void dispatch(std::string_view message, std::function<void(BridgeAnswer)> answer);

  // Runs `task` on a worker as a quick task; native dialogs continue here
  // once the user answered, off the UI thread.
  void post(std::function<void()> task);

 private:
  const engine::CommandTable& table_;
  engine::CommandContext context_;
  engine::ThreadPool pool_;
};

// The answer for a command's result, as the bridge sends it.
BridgeAnswer answer_for(const engine::Result<engine::Json>& result);

// The web engine takes a rejection's message as a C string, which a NUL would
// cut short; every NUL is written out as the visible escape \u0000 instead.
std::string without_nul(std::string text);

}  // namespace kelvorin::host
