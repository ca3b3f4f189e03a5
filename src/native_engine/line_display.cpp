#include "line_display.hpp"

namespace kelvorin::engine {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void put_escape(unsigned byte, DisplayText* out) {
  const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  const std::size_t begin = out->text.size();
  out->text.append(escaped, 4);
  out->exact = false;
  if (!out->invalid.empty() && out->invalid.back().end == begin) {
    out->invalid.back().end = out->text.size();
  } else {
    out->invalid.push_back({begin, out->text.size()});
  }
}

// UTF-16 code units of the UTF-8 text [0, end).
std::uint32_t utf16_units(std::string_view text, std::size_t from, std::size_t end,
                          std::uint32_t base) {
  std::uint32_t units = base;
  for (std::size_t i = from; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace

std::string_view cut_at_character(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t cut = max_bytes;
  // Back off continuation bytes so the cut never splits a character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

LineDisplay::LineDisplay(const DecodedText& side)
    : side_(side), as_stored_(side.shown_as_stored()), decoder_(side.encoding.encoding) {}

void LineDisplay::decode_stored_utf16(std::string_view line, DisplayText* out) const {
  // The stored form is UTF-8 but for a lone surrogate (ED A0..BF xx) and an
  // odd last byte (FE or FF, then one byte); both are shown as the file's
  // own bytes.
  const bool big_endian = side_.encoding.encoding == TextEncoding::kUtf16Be;
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t subpart = 1;
    const std::size_t length = utf8_sequence_length(p + i, n - i, &subpart);
    if (length != 0) {
      out->text.append(line.data() + i, length);
      i += length;
    } else if (p[i] == 0xED && i + 2 < n && p[i + 1] >= 0xA0 && p[i + 1] <= 0xBF &&
               (p[i + 2] & 0xC0) == 0x80) {
      const unsigned unit = 0xD000 | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      put_escape(big_endian ? unit >> 8 : unit & 0xFF, out);
      put_escape(big_endian ? unit & 0xFF : unit >> 8, out);
      i += 3;
    } else if ((p[i] == 0xFE || p[i] == 0xFF) && i + 1 < n) {
      put_escape(((p[i] & 1u) << 7) | (p[i + 1] & 0x7F), out);
      i += 2;
    } else {
      put_escape(p[i], out);
      ++i;
    }
  }
}

void LineDisplay::show(std::string_view line, std::size_t max_bytes, ShownLine* out) {
  out->invalid.clear();
  out->truncated = false;
  if (as_stored_) {
    out->text = line;
    if (line.size() > max_bytes) {
      out->text = cut_at_character(line, max_bytes);
      out->truncated = true;
    }
    return;
  }
  // Decoding never shrinks a text below its stored length by much, so the
  // stored bytes past the limit are never needed.
  std::string_view stored = line;
  if (stored.size() > max_bytes) {
    stored = stored.substr(0, max_bytes);
    out->truncated = true;
  }
  DisplayText& shown = scratch_;
  shown.text.clear();
  shown.invalid.clear();
  shown.exact = true;
  const TextEncoding encoding = side_.encoding.encoding;
  if (encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be) {
    decode_stored_utf16(stored, &shown);
  } else {
    decoder_.decode(stored, InvalidBytes::kEscape, &shown);
  }
  std::size_t end = shown.text.size();
  if (end > max_bytes) {
    end = cut_at_character(shown.text, max_bytes).size();
    out->truncated = true;
  }
  if (out->truncated) {
    // A character cut off by the limit is no ill-formed byte of the file:
    // a stand-in at the cut goes, with the rest.
    for (const ByteSpan& span : shown.invalid) {
      if (span.end >= end) {
        end = span.begin < end ? span.begin : end;
        break;
      }
    }
  }
  out->decoded.assign(shown.text, 0, end);
  out->text = out->decoded;
  std::uint32_t units = 0;
  std::size_t at = 0;
  for (const ByteSpan& span : shown.invalid) {
    if (span.begin >= end) break;
    units = utf16_units(out->decoded, at, span.begin, units);
    const std::uint32_t begin = units;
    units = utf16_units(out->decoded, span.begin, span.end, units);
    out->invalid.push_back(begin);
    out->invalid.push_back(units);
    at = span.end;
  }
}

}  // namespace kelvorin::engine
