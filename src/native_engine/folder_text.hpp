#pragma once
// A folder file's bytes as text, for comparing and for showing: the encoding
// the intake would detect, the text in UTF-8, and whether that text is exact
// (no byte of the file had to be replaced).

#include <string>
#include <string_view>

namespace kelvorin::engine {

struct FolderText {
  std::string text;      // UTF-8
  std::string encoding;  // the detected encoding's name as the user reads it
  bool exact = false;
  bool binary = false;  // NUL bytes, or not valid in any supported encoding
};

FolderText decode_folder_text(std::string_view bytes);

}  // namespace kelvorin::engine
