#pragma once
namespace kelvorin::host {
// Remembers how the process was started, for relaunch().
void remember_command_line(int argc, char** argv);
// Starts a new instance with the same arguments and ends the event loop of this
// one. Returns false (and keeps running) when the new instance cannot start.
bool relaunch();
}  // namespace kelvorin::host
