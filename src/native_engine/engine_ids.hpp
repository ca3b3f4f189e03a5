#pragma once
// Identifiers handed to the page: a prefix, "-", and a random version-4 UUID
// written as 32 lowercase hexadecimal digits.

#include <string>
#include <string_view>

namespace kelvorin::engine {

std::string new_identifier(std::string_view prefix);

}  // namespace kelvorin::engine
