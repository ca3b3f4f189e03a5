#include "git_text.hpp"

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

bool is_valid_utf8(std::string_view bytes) {
  return for_each_code_point(bytes, [](char32_t) { return true; });
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t clean_from = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    bool complete = false;
    std::size_t n = scan(bytes, i, c, complete);
    if (!complete) {
      out.append(bytes.substr(clean_from, i - clean_from));
      out.append("\xEF\xBF\xBD");
      clean_from = i + n;
    }
    i += n;
  }
  out.append(bytes.substr(clean_from));
  return out;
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
