#pragma once
// Turns a file's bytes into the text the engine compares: the bytes
// themselves, so that two lines are equal only when their bytes are. UTF-16
// (recognised by its byte-order mark) is re-encoded as UTF-8 without loss: a
// lone surrogate keeps its own three-byte form and an odd byte at the end a
// two-byte form of its own, so different units never become one text. A
// leading UTF-8 byte-order mark is not text. Which encoding the text is shown
// in is detected here too (text_encoding.hpp); decoding for the eye happens
// only when a line is shown (line_display.hpp).

#include <cstddef>
#include <string>
#include <string_view>

#include "byte_buffer.hpp"
#include "cancellation.hpp"
#include "text_encoding.hpp"

namespace kelvorin::engine {

struct DecodedText {
  ByteBuffer storage;
  std::size_t offset = 0;  // a skipped UTF-8 byte-order mark
  EncodingGuess encoding;
  // The text decodes in its encoding without an ill-formed sequence; then a
  // UTF-8 or UTF-16 text is shown exactly as it is stored.
  bool exact = true;
  std::string_view view() const { return storage.view().substr(offset); }
  // Stored bytes are shown as they are, with no decoding per line.
  bool shown_as_stored() const {
    return exact && (encoding.encoding == TextEncoding::kUtf8 ||
                     encoding.encoding == TextEncoding::kUtf16Le ||
                     encoding.encoding == TextEncoding::kUtf16Be);
  }
};

bool starts_with_utf16_bom(std::string_view bytes);

// `bytes` as UTF-8 with every ill-formed part replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Well-formed UTF-8 is kept in place, so the common case costs one validating
// pass and no copy; other bytes are kept in place too and only their encoding
// is found out. Returns false only when memory for a re-encoded UTF-16 copy
// cannot be had. A cancelled decode leaves `out` partial.
bool decode_text(ByteBuffer bytes, const CancelToken& cancel, DecodedText* out);

}  // namespace kelvorin::engine
