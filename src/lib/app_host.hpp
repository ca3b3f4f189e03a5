#pragma once

namespace kelvorin::host {
// Starts the program: toolkit, engine state, command table, window, event loop.
// Returns the process exit status.
int run(int argc, char** argv);
}  // namespace kelvorin::host
