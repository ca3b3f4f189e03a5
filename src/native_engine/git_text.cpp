#include "git_text.hpp"

#include <cstdint>
#include <cstring>

namespace kelvorin::engine {
namespace {

// Reads the sequence that starts at `text[i]`. Returns how many bytes belong
// to it: the whole sequence when `complete`, otherwise the maximal ill-formed
// subpart (at least one byte), which is what one U+FFFD replaces.
std::size_t scan(std::string_view text, std::size_t i, char32_t& out, bool& complete) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    out = b;
    complete = true;
    return 1;
  }
  int need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  char32_t value = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    value = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // no overlongs
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    value = b & 0x07;
    if (b == 0xF0) lo = 0x90;  // no overlongs
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    complete = false;
    return 1;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < need; ++k, ++j) {
    if (j >= text.size()) {
      complete = false;
      return j - i;
    }
    const auto c = static_cast<unsigned char>(text[j]);
    if (c < lo || c > hi) {
      complete = false;
      return j - i;
    }
    value = (value << 6) | (c & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  out = value;
  complete = true;
  return j - i;
}

}  // namespace

namespace utf8_detail {
std::size_t decode_one(std::string_view text, std::size_t i, char32_t& out) {
  bool complete = false;
  std::size_t n = scan(text, i, out, complete);
  return complete ? n : 0;
}
}  // namespace utf8_detail

std::size_t well_formed_prefix(std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    // Patches are mostly ASCII: eight bytes at a time while no high bit is set.
    while (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= size) break;
    const auto b = static_cast<unsigned char>(data[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The common two- and three-byte forms (Japanese text is the latter)
    // need only their continuation bytes checked; the rest goes the long way.
    auto continues = [&](std::size_t k) {
      return k < size && (static_cast<unsigned char>(data[k]) & 0xC0) == 0x80;
    };
    if (b >= 0xC2 && b <= 0xDF && continues(i + 1)) {
      i += 2;
      continue;
    }
    if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && continues(i + 1) &&
        continues(i + 2)) {
      i += 3;
      continue;
    }
    char32_t c = 0;
    bool complete = false;
    const std::size_t n = scan(bytes, i, c, complete);
    if (!complete) return i;
    i += n;
  }
  return size;
}

bool is_valid_utf8(std::string_view bytes) { return well_formed_prefix(bytes) == bytes.size(); }

namespace {

// Replaces from the first ill-formed byte on, `good` bytes in.
std::string replace_ill_formed(std::string_view bytes, std::size_t good) {
  std::string out;
  // A replacement is three bytes for one to three replaced: a little room
  // above the input size spares most texts a second allocation.
  out.reserve(bytes.size() + bytes.size() / 8);
  while (true) {
    out.append(bytes.substr(0, good));
    bytes.remove_prefix(good);
    if (bytes.empty()) return out;
    char32_t c = 0;
    bool complete = false;
    bytes.remove_prefix(scan(bytes, 0, c, complete));
    out.append("\xEF\xBF\xBD");
    good = well_formed_prefix(bytes);
  }
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  const std::size_t good = well_formed_prefix(bytes);
  if (good == bytes.size()) return std::string(bytes);
  return replace_ill_formed(bytes, good);
}

std::string ensure_utf8(std::string bytes) {
  const std::size_t good = well_formed_prefix(bytes);
  if (good == bytes.size()) return bytes;
  return replace_ill_formed(bytes, good);
}

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t n = utf8_detail::decode_one(text, i, c);
    if (n == 0) {  // an ill-formed byte is not white space
      n = 1;
      c = 0xFFFD;
    }
    if (!is_unicode_white_space(c)) {
      if (begin > i) begin = i;
      end = i + n;
    }
    i += n;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace kelvorin::engine
