#pragma once
// How a stored line is shown: the stored bytes themselves when the side is
// well-formed UTF-8 (nearly always, and then nothing is copied), otherwise
// the line decoded in its side's encoding with every ill-formed byte written
// as \xNN, and where those stand-ins are, so the view can set them apart
// from text that merely looks the same. Search reads the same shown text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text_decoding.hpp"

namespace kelvorin::engine {

struct ShownLine {
  std::string_view text;  // the stored bytes, or `decoded`
  std::string decoded;
  // Stand-ins for ill-formed bytes as [begin, end) pairs, in UTF-16 code
  // units of `text` (the view's offsets).
  std::vector<std::uint32_t> invalid;
  bool truncated = false;
};

// One per thread and side: it holds a converter for the Japanese encodings.
class LineDisplay {
 public:
  explicit LineDisplay(const DecodedText& side);

  bool as_stored() const { return as_stored_; }
  // `line` is the stored line; the shown text is cut to at most `max_bytes`
  // at a character boundary, never inside a stand-in.
  void show(std::string_view line, std::size_t max_bytes, ShownLine* out);

 private:
  void decode_stored_utf16(std::string_view line, DisplayText* out) const;

  const DecodedText& side_;
  bool as_stored_;
  DisplayDecoder decoder_;
  DisplayText scratch_;
};

// Cuts `text` to at most `max_bytes` at a UTF-8 character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t max_bytes);

}  // namespace kelvorin::engine
