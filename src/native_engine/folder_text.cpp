#include "folder_text.hpp"

#include <cstring>

#include "text_decoding.hpp"

namespace kelvorin::engine {

FolderText decode_folder_text(std::string_view bytes) {
  FolderText out;
  const bool utf16 = starts_with_utf16_bom(bytes);
  if (!utf16 && std::memchr(bytes.data(), 0, bytes.size()) != nullptr) {
    out.binary = true;
    out.encoding = "バイナリ";
    return out;
  }
  ByteBuffer buffer;
  buffer.append(bytes.data(), bytes.size());
  DecodedText decoded;
  decode_text(std::move(buffer), CancelToken(), &decoded);
  out.text = std::string(decoded.view());
  if (utf16) {
    out.encoding = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
    out.exact = bytes.size() % 2 == 0;
  } else {
    out.exact = utf8_lossy(bytes) == std::string_view(bytes);
    out.encoding = !out.exact ? "不明" : decoded.offset > 0 ? "UTF-8 (BOM)" : "UTF-8";
    out.binary = !out.exact;
  }
  return out;
}

}  // namespace kelvorin::engine
