#include "text_decoding.hpp"

#include <cstdint>
#include <cstring>
#include <string>

namespace kelvorin::engine {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";
// Decoding is split into slices of this size so a cancel is seen quickly.
constexpr std::size_t kSlice = std::size_t{16} << 20;

inline std::size_t sequence_length(const unsigned char* p, std::size_t avail,
                                   std::size_t* subpart) {
  return utf8_sequence_length(p, avail, subpart);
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
  // The mark itself is not text.
  const std::size_t units = (bytes.size() - 2) / 2;
  bool exact = true;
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
        exact = false;  // a lone high surrogate keeps its own form
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        exact = false;
      }
      o = put_utf8(o, u);
    }
    text.set_size(static_cast<std::size_t>(o - text.data()));
    if (cancel.requested()) break;
  }
  if ((bytes.size() - 2) % 2 != 0) {
    // An odd byte at the end: two bytes UTF-8 never has (FE or FF first)
    // keep its value, so that it is part of the last line's key.
    const unsigned b = p[bytes.size() - 1];
    const char odd[] = {static_cast<char>(0xFE | (b >> 7)), static_cast<char>(0x80 | (b & 0x7F))};
    if (!text.append(odd, 2)) return false;
    exact = false;
  }
  text.shrink_to_fit();
  out->storage = std::move(text);
  out->offset = 0;
  out->exact = exact;
  return true;
}

// Checked slice by slice, each ending after a line feed (never part of a
// Shift_JIS or EUC-JP character), so a cancel is seen quickly.
bool exact_in(TextEncoding encoding, std::string_view text, const CancelToken& cancel) {
  DisplayDecoder decoder(encoding);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.size();
    if (text.size() - i > kSlice) {
      const std::size_t lf = text.find('\n', i + kSlice);
      if (lf != std::string_view::npos) end = lf + 1;
    }
    if (!decoder.exact(text.substr(i, end - i))) return false;
    if (cancel.requested()) return false;
    i = end;
  }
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
    out->encoding = detect_encoding(view.substr(0, 2));
    return decode_utf16(bytes, view[0] == '\xFE', cancel, out);
  }
  const std::size_t from = view.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // The one validating pass the common case costs: it also settles the
  // detection's own UTF-8 question, so detection runs only past it.
  const bool well_formed = next_ill_formed(p, from, n, cancel) >= n;
  if (from == 3) {
    out->encoding = {TextEncoding::kUtf8, EncodingSource::kBom, 3};
    out->exact = well_formed;
  } else if (well_formed) {
    out->encoding = {TextEncoding::kUtf8,
                     n == 0 ? EncodingSource::kFallback : EncodingSource::kValidUtf8, 0};
    out->exact = true;
  } else {
    out->encoding = detect_encoding(view);
    const TextEncoding e = out->encoding.encoding;
    // A guessed Japanese encoding is checked over the whole text, so the
    // user is told when some bytes are ill-formed in it too.
    out->exact =
        (e == TextEncoding::kShiftJis || e == TextEncoding::kEucJp) && exact_in(e, view, cancel);
  }
  out->storage = std::move(bytes);
  out->offset = from;
  return true;
}

}  // namespace kelvorin::engine
