#include "folder_text.hpp"

#include <cstring>

#include "text_encoding.hpp"

namespace kelvorin::engine {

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
    out.encoding = encoding_label(TextEncoding::kBytes);
    return out;
  }
  DisplayText shown =
      decode_for_display(bytes.substr(guess.bom_length), guess.encoding, InvalidBytes::kEscape);
  out.text = std::move(shown.text);
  out.exact = shown.exact;
  out.encoding = encoding_label(guess.encoding);
  if (guess.bom_length > 0 && guess.encoding == TextEncoding::kUtf8) out.encoding += " (BOM)";
  return out;
}

}  // namespace kelvorin::engine
