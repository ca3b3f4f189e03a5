/*
 * Builds a call that does nothing while the page's function is not installed; the event name is
 * quoted as JSON too, so quotes cannot break it.
 */
#include "event_script.hpp"

#include "app_identity.hpp"

namespace kelvorin::host {

std::string event_script(std::string_view event, const engine::Json& payload) {
  const std::string name =
      engine::Json(std::string(event)).dump(-1, ' ', true, engine::Json::error_handler_t::replace);
  return std::string("window.") + kEventFunction + "&&window." + kEventFunction + "(" + name + "," +
         payload.dump(-1, ' ', true, engine::Json::error_handler_t::replace) + ");";
}

}  // namespace kelvorin::host
