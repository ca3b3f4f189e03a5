#pragma once
// A folder file's bytes as text, for comparing and for showing: the encoding
// the intake would detect, the text in UTF-8, and whether that text is exact
// (no byte of the file had to be replaced).

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorin::engine {

// A side's encoding as one byte, kept per row: 0 when none was detected,
// else 1 + the TextEncoding, with kFolderEncodingBom set for UTF-8 with a BOM.
using FolderEncoding = std::uint8_t;
inline constexpr FolderEncoding kFolderEncodingBom = 0x80;
// The encoding's name as the user reads it; empty for 0.
std::string folder_encoding_label(FolderEncoding encoding);

struct FolderText {
  std::string text;      // UTF-8
  std::string encoding;  // the detected encoding's name as the user reads it
  FolderEncoding code = 0;
  bool exact = false;
  bool binary = false;  // NUL bytes, or not valid in any supported encoding
};

FolderText decode_folder_text(std::string_view bytes);

}  // namespace kelvorin::engine
