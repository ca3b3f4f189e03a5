#include "text_decoding.hpp"

#include <cstdint>
#include <cstring>
#include <string>

namespace kelvorin::engine {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";
// Decoding is split into slices of this size so a cancel is seen quickly.
constexpr std::size_t kSlice = std::size_t{16} << 20;

// Length of the well-formed UTF-8 sequence at p, or 0 when it is ill-formed;
// then *subpart is the length of its maximal subpart (the bytes one U+FFFD
// stands for), as Unicode recommends for replacement.
inline std::size_t sequence_length(const unsigned char* p, std::size_t avail,
                                   std::size_t* subpart) {
  const unsigned lead = p[0];
  if (lead < 0x80) return 1;
  std::size_t trail = 0;
  unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead == 0xE0) {
    trail = 2, lo = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    trail = 2;
  } else if (lead == 0xED) {
    trail = 2, hi = 0x9F;  // no surrogates
  } else if (lead == 0xF0) {
    trail = 3, lo = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    trail = 3;
  } else if (lead == 0xF4) {
    trail = 3, hi = 0x8F;  // nothing above U+10FFFF
  } else {
    *subpart = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= trail; ++k) {
    if (k >= avail) {
      *subpart = k;
      return 0;
    }
    const unsigned c = p[k];
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
      *subpart = k;
      return 0;
    }
  }
  return trail + 1;
}

// First ill-formed position in [from, n) that starts before `stop`, or the
// first sequence boundary at or after `stop`.
std::size_t scan_well_formed(const unsigned char* p, std::size_t from, std::size_t stop,
                             std::size_t n) {
  std::size_t i = from;
  while (i < stop) {
    if (i + 16 <= n) {
      std::uint64_t w0, w1;
      std::memcpy(&w0, p + i, 8);
      std::memcpy(&w1, p + i + 8, 8);
      if (((w0 | w1) & 0x8080808080808080ull) == 0) {
        i += 16;
        continue;
      }
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t subpart = 0;
    std::size_t len = sequence_length(p + i, n - i, &subpart);
    if (len == 0) return i;
    i += len;
  }
  return i;
}

// Next ill-formed position at or after `from`, or n; scans slice by slice and
// gives up early (returning n) when cancelled.
std::size_t next_ill_formed(const unsigned char* p, std::size_t from, std::size_t n,
                            const CancelToken& cancel) {
  std::size_t i = from;
  while (i < n) {
    const std::size_t stop = n - i > kSlice ? i + kSlice : n;
    const std::size_t found = scan_well_formed(p, i, stop, n);
    if (found < stop) return found;
    i = found;
    if (cancel.requested()) return n;
  }
  return n;
}

bool decode_utf8_lossy(const ByteBuffer& bytes, std::size_t from, std::size_t first_bad,
                       const CancelToken& cancel, DecodedText* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  ByteBuffer text;
  if (!text.reserve(n - from + n / 16 + 16)) return false;
  std::size_t i = from;
  std::size_t bad = first_bad;
  std::size_t replaced = 0;
  while (bad < n) {
    if (!text.append(bytes.data() + i, bad - i) || !text.append(kReplacement, 3)) return false;
    std::size_t subpart = 1;
    sequence_length(p + bad, n - bad, &subpart);
    i = bad + subpart;
    // A file of nothing but ill-formed bytes must stay cancellable too.
    if ((++replaced & 0xFFFF) == 0 && cancel.requested()) {
      out->storage = std::move(text);
      return true;
    }
    bad = next_ill_formed(p, i, n, cancel);
  }
  if (!text.append(bytes.data() + i, n - i)) return false;
  text.shrink_to_fit();
  out->storage = std::move(text);
  out->offset = 0;
  return true;
}

inline char* put_utf8(char* o, std::uint32_t cp) {
  if (cp < 0x80) {
    *o++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<char>(0xC0 | (cp >> 6));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (cp >> 18));
    *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return o;
}

bool decode_utf16(const ByteBuffer& bytes, bool big_endian, const CancelToken& cancel,
                  DecodedText* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // The mark itself is not text; an odd byte at the end is dropped.
  const std::size_t units = (bytes.size() - 2) / 2;
  auto unit = [&](std::size_t k) -> std::uint32_t {
    const unsigned char* q = p + 2 + 2 * k;
    return big_endian ? (std::uint32_t{q[0]} << 8 | q[1]) : (std::uint32_t{q[1]} << 8 | q[0]);
  };
  ByteBuffer text;
  // Mostly one byte per unit for Latin text; CJK text grows the buffer once.
  if (!text.reserve(units + units / 2 + 16)) return false;
  std::size_t k = 0;
  while (k < units) {
    const std::size_t slice_end = units - k > kSlice ? k + kSlice : units;
    // Room for this slice at four bytes per unit at worst.
    if (!text.reserve(std::max(text.capacity(), text.size() + 4 * (slice_end - k) + 4))) {
      return false;
    }
    char* o = text.data() + text.size();
    for (; k < slice_end; ++k) {
      std::uint32_t u = unit(k);
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (k + 1 < units) {
          std::uint32_t low = unit(k + 1);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            o = put_utf8(o, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            ++k;
            continue;
          }
        }
        u = 0xFFFD;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        u = 0xFFFD;
      }
      o = put_utf8(o, u);
    }
    text.set_size(static_cast<std::size_t>(o - text.data()));
    if (cancel.requested()) break;
  }
  text.shrink_to_fit();
  out->storage = std::move(text);
  out->offset = 0;
  return true;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  out.reserve(n);
  std::size_t i = 0;
  for (;;) {
    const std::size_t bad = next_ill_formed(p, i, n, CancelToken());
    out.append(bytes.substr(i, bad - i));
    if (bad >= n) return out;
    std::size_t subpart = 1;
    sequence_length(p + bad, n - bad, &subpart);
    out.append(kReplacement, 3);
    i = bad + subpart;
  }
}

bool starts_with_utf16_bom(std::string_view bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

bool decode_text(ByteBuffer bytes, const CancelToken& cancel, DecodedText* out) {
  const std::string_view view = bytes.view();
  if (starts_with_utf16_bom(view)) {
    return decode_utf16(bytes, view[0] == '\xFE', cancel, out);
  }
  const std::size_t from = view.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t bad = next_ill_formed(p, from, n, cancel);
  if (bad < n) return decode_utf8_lossy(bytes, from, bad, cancel, out);
  out->storage = std::move(bytes);
  out->offset = from;
  return true;
}

}  // namespace kelvorin::engine
