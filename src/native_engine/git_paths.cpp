/*
 * Converts repository paths between raw bytes, the text form sent on the wire and the form shown
 * to a reader. path_to_wire passes a path through or wraps it in prefixed base64, and
 * path_from_wire looks only at the prefix to choose the way back. The base64 pair is strict, so a
 * malformed text yields no path instead of a wrong one.
 */
#include "git_paths.hpp"

#include "git_text.hpp"
#include "text_encoding.hpp"

namespace kelvorin::engine {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep bytes of 0x80 and above from sign-extending where char is signed, which would
    // spoil the higher bits.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // A single leftover byte "M" (0x4D) gives v = 0x4D0000 and so "TQ==".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // Empty text passes and decodes to an empty string, not to null.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int a = sextet(text[i]), b = sextet(text[i + 1]);
    // Padding counts only in the last group; an '=' anywhere else reaches sextet, gets -1 and
    // rejects the text.
    const bool pad2 = last && text[i + 2] == '=' && text[i + 3] == '=';
    const bool pad1 = last && !pad2 && text[i + 3] == '=';
    const int c = pad2 ? 0 : sextet(text[i + 2]);
    const int d = pad1 || pad2 ? 0 : sextet(text[i + 3]);
    if (a < 0 || b < 0 || c < 0 || d < 0) return std::nullopt;
    const unsigned v = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 |
                       static_cast<unsigned>(c) << 6 | static_cast<unsigned>(d);
    // Bits the padding leaves over must be zero, so each text has one form.
    if ((pad2 && (v & 0xFFFF) != 0) || (pad1 && (v & 0xFF) != 0)) return std::nullopt;
    out += static_cast<char>(v >> 16);
    if (!pad2) out += static_cast<char>((v >> 8) & 0xFF);
    if (!pad1 && !pad2) out += static_cast<char>(v & 0xFF);
  }
  return out;
}

std::string path_to_wire(std::string_view path) {
  // A valid UTF-8 path that itself begins with the prefix is encoded too, or path_from_wire would
  // try to decode it.
  if (is_valid_utf8(path) && !path.starts_with(kWirePathPrefix)) return std::string(path);
  return kWirePathPrefix + base64_encode(path);
}

std::optional<std::string> path_from_wire(std::string_view wire) {
  if (!wire.starts_with(kWirePathPrefix)) return std::string(wire);
  return base64_decode(wire.substr(std::char_traits<char>::length(kWirePathPrefix)));
}

std::string path_for_display(std::string_view path) {
  return decode_for_display(path, TextEncoding::kBytes, InvalidBytes::kEscape).text;
}

}  // namespace kelvorin::engine
