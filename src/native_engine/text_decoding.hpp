#pragma once
// Turns a file's bytes into UTF-8 text. UTF-16 (little or big endian) is
// recognised only by its byte-order mark; everything else is read as UTF-8.
// Ill-formed input never fails: each ill-formed part becomes U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

#include "byte_buffer.hpp"
#include "cancellation.hpp"

namespace kelvorin::engine {

struct DecodedText {
  ByteBuffer storage;
  std::size_t offset = 0;  // a skipped UTF-8 byte-order mark
  std::string_view view() const { return storage.view().substr(offset); }
};

bool starts_with_utf16_bom(std::string_view bytes);

// `bytes` as UTF-8 with every ill-formed part replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Well-formed UTF-8 without a byte-order mark is kept in place, so the common
// case costs one validating pass and no copy. Returns false only when memory
// for a re-encoded copy cannot be had. A cancelled decode leaves `out` partial.
bool decode_text(ByteBuffer bytes, const CancelToken& cancel, DecodedText* out);

}  // namespace kelvorin::engine
