#pragma once
// Gives every distinct comparison key of both sides a small integer, so the
// diff compares integers and never touches line bytes again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cancellation.hpp"
#include "line_index.hpp"
#include "text_encoding.hpp"

namespace kelvorin::engine {

// The key of a line when whitespace is ignored: every run of whitespace
// becomes one space and both ends are trimmed. Returns `line` itself when it
// already is its own key, otherwise the key built in `scratch`.
std::string_view whitespace_insensitive_key(std::string_view line, std::string& scratch);
// The same over a line stored in `encoding`: the line's bytes stay as they
// are, and whitespace is found character by character in that encoding (in
// Shift_JIS and EUC-JP the ideographic space is two bytes, and a trail byte
// is never a character of its own). UTF-8, UTF-16 (stored as UTF-8) and
// plain bytes use the form above.
std::string_view whitespace_insensitive_key(std::string_view line, std::string& scratch,
                                            TextEncoding encoding);

struct InternedLines {
  std::vector<std::uint32_t> left;
  std::vector<std::uint32_t> right;
  std::uint32_t distinct = 0;
  // False when no key occurs on both sides: then nothing can be matched.
  bool any_shared = false;
};

// Keys are the lines' bytes (made whitespace-insensitive when asked), never
// a decoding of them: lines whose bytes differ get different ids. A
// cancelled run returns early with incomplete ids.
InternedLines intern_lines(std::string_view left_text, const LineIndex& left_lines,
                           std::string_view right_text, const LineIndex& right_lines,
                           bool ignore_whitespace, const CancelToken& cancel,
                           TextEncoding left_encoding = TextEncoding::kUtf8,
                           TextEncoding right_encoding = TextEncoding::kUtf8);

}  // namespace kelvorin::engine
