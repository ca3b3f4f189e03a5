#pragma once
// The script that hands an engine event to the page.

#include <string>
#include <string_view>

#include "json.hpp"

namespace kelvorin::host {

// Calls the function the page's bridge module installs. The payload is written
// as ASCII-only JSON, which is a valid script literal for any content.
std::string event_script(std::string_view event, const engine::Json& payload);

}  // namespace kelvorin::host
