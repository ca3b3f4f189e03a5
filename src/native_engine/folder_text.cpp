/*
 * Turns a file's bytes into UTF-8 text plus a one-byte code and a label for the encoding found.
 * Detection runs first, bytes judged binary leave early with no text, and the rest is decoded once
 * the bytes counted in bom_length are cut off. The label is built from the code, so the two agree.
 */
#include "folder_text.hpp"

#include <cstring>

#include "text_encoding.hpp"

namespace kelvorin::engine {

std::string folder_encoding_label(FolderEncoding encoding) {
  if (encoding == 0) return "";
  // The flag is cleared before the 1 is taken off: 0x83 becomes 3, then the encoding with value 2,
  // and the label ends in " (BOM)".
  std::string label =
      encoding_label(static_cast<TextEncoding>((encoding & ~kFolderEncodingBom) - 1));
  if ((encoding & kFolderEncodingBom) != 0) label += " (BOM)";
  return label;
}

FolderText decode_folder_text(std::string_view bytes) {
  FolderText out;
  const EncodingGuess guess = detect_encoding(bytes);
  const bool utf16 =
      guess.encoding == TextEncoding::kUtf16Le || guess.encoding == TextEncoding::kUtf16Be;
  // A NUL byte is no text in any of the byte encodings; a file valid in none
  // of the supported encodings is not one either.
  if ((!utf16 && std::memchr(bytes.data(), 0, bytes.size()) != nullptr) ||
      guess.encoding == TextEncoding::kBytes) {
    out.binary = true;
    out.code = static_cast<FolderEncoding>(1 + static_cast<int>(TextEncoding::kBytes));
    out.encoding = folder_encoding_label(out.code);
    return out;
  }
  DisplayText shown =
      decode_for_display(bytes.substr(guess.bom_length), guess.encoding, InvalidBytes::kEscape);
  out.text = std::move(shown.text);
  out.exact = shown.exact;
  out.code = static_cast<FolderEncoding>(1 + static_cast<int>(guess.encoding));
  if (guess.bom_length > 0 && guess.encoding == TextEncoding::kUtf8) {
    out.code |= kFolderEncodingBom;
  }
  out.encoding = folder_encoding_label(out.code);
  return out;
}

}  // namespace kelvorin::engine
