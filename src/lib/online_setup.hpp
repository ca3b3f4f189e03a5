#pragma once
// Builds the keyring, HTTP, update and colour-scheme services of the window
// from the build's settings and registers their commands.

#include "command_table.hpp"
#include "host_services.hpp"

namespace kelvorin::host {

class OnlineHost {
 public:
  virtual ~OnlineHost() = default;
  // Starts following the desktop's colour scheme; changes go to the page as
  // "appearance://color-scheme". Call on the main thread once the events can be delivered.
  virtual void follow_color_scheme(engine::EventSink& events) = 0;
};

// Lives until the process ends. `automation` admits the end-to-end tests'
// loopback stand-ins for the outside servers.
OnlineHost* register_online(engine::CommandTable& table, bool automation);

}  // namespace kelvorin::host
