#pragma once
// Gives every distinct comparison key of both sides a small integer, so the
// diff compares integers and never touches line bytes again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cancellation.hpp"
#include "line_index.hpp"

namespace kelvorin::engine {

// The key of a line when whitespace is ignored: every run of whitespace
// becomes one space and both ends are trimmed. Returns `line` itself when it
// already is its own key, otherwise the key built in `scratch`.
std::string_view whitespace_insensitive_key(std::string_view line, std::string& scratch);

struct InternedLines {
  std::vector<std::uint32_t> left;
  std::vector<std::uint32_t> right;
  std::uint32_t distinct = 0;
  // False when no key occurs on both sides: then nothing can be matched.
  bool any_shared = false;
};

// A cancelled run returns early with incomplete ids.
InternedLines intern_lines(std::string_view left_text, const LineIndex& left_lines,
                           std::string_view right_text, const LineIndex& right_lines,
                           bool ignore_whitespace, const CancelToken& cancel);

}  // namespace kelvorin::engine
