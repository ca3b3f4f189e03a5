#pragma once
// Revisions come from the page and end up as git arguments, so they are
// checked before any git run: nothing that git could read as an option, and
// nothing invisible or control-like that could hide what is being asked for.

#include <string_view>

#include "result.hpp"

namespace kelvorin::engine {

inline constexpr std::size_t kMaxRevisionBytes = 255;

// Accepts the revision unchanged, or fails with the message for the user.
Status validate_revision(std::string_view revision);

}  // namespace kelvorin::engine
