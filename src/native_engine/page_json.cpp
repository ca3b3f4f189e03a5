/*
 * Writes a page of rows as JSON text into one growing string. page_json_text takes the rows from
 * collect_page, and append_row lays out each one with small appenders that add to the end of
 * `out`, so call order is text order. Line texts go through append_json_string, which copies plain
 * runs whole and stops only at bytes to escape or to check as UTF-8.
 */
#include "page_json.hpp"

#include <charconv>
#include <cstring>

namespace kelvorin::engine {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at p[0, avail), or 0 when the
// sequence is ill-formed; `valid` then tells how many of its bytes may be
// dropped with it (the lead byte and the continuations that fit).
inline std::size_t sequence_length(const unsigned char* p, std::size_t avail, std::size_t* valid) {
  const unsigned lead = p[0];
  std::size_t length;
  // Four lead bytes narrow this range: E0 and F0 to refuse overlong forms, ED to refuse
  // surrogates, F4 to refuse code points above U+10FFFF. So ED A0 80 fails at its second byte and
  // gives valid = 1.
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    *valid = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k < length && k < avail; ++k) {
    const unsigned c = p[k];
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) break;
  }
  // Text that ends inside a sequence also falls through: E2 82 at the end stops with k = 2, so
  // both bytes are dropped together.
  if (k == length) return length;
  *valid = k;
  return 0;
}

inline bool needs_care(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }

void append_escaped_control(std::string& out, unsigned char c) {
  switch (c) {
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    default: {
      static constexpr char hex[] = "0123456789abcdef";
      const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
      out.append(escaped, sizeof escaped);
    }
  }
}

void append_number(std::string& out, std::uint64_t v) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  out.append(buffer, end);
}

void append_line_number(std::string& out, std::optional<std::uint32_t> line) {
  if (line) {
    // Stored lines count from 0 and written ones from 1. Widening first keeps 4294967295 from
    // wrapping to 0.
    append_number(out, std::uint64_t{*line} + 1);
  } else {
    out += "null";
  }
}

void append_text(std::string& out, const RowText& text) {
  if (text.content) {
    append_json_string(out, *text.content);
  } else {
    out += "null";
  }
}

void append_bool(std::string& out, bool b) { out += b ? "true" : "false"; }

void append_invalid(std::string& out, const char* key, const std::vector<std::uint32_t>& spans) {
  if (spans.empty()) return;
  out += ",\"";
  out += key;
  out += "\":[";
  // Spans lie flat as pairs: {3, 5, 9, 10} becomes [[3,5],[9,10]].
  for (std::size_t k = 0; k + 1 < spans.size(); k += 2) {
    if (k > 0) out += ',';
    out += '[';
    append_number(out, spans[k]);
    out += ',';
    append_number(out, spans[k + 1]);
    out += ']';
  }
  out += ']';
}

// Keys must keep the names and order of row_json(), or the two texts differ. The kind words and
// the side are written without escaping, so they must hold no quote, backslash or control
// character.
void append_row(std::string& out, const PageRow& r) {
  out += "{\"index\":";
  append_number(out, r.position);
  out += ",\"type\":\"";
  out += row_kind_word(r.at.kind);
  out += "\",\"displayType\":\"";
  out += row_kind_word(r.at.display);
  out += "\",\"side\":";
  if (r.at.side) {
    out += '"';
    out += r.at.side;
    out += '"';
  } else {
    out += "null";
  }
  out += ",\"leftLineNo\":";
  append_line_number(out, r.at.left);
  out += ",\"rightLineNo\":";
  append_line_number(out, r.at.right);
  out += ",\"leftContent\":";
  append_text(out, r.left);
  out += ",\"rightContent\":";
  append_text(out, r.right);
  out += ",\"leftTruncated\":";
  append_bool(out, r.left.truncated);
  out += ",\"rightTruncated\":";
  append_bool(out, r.right.truncated);
  out += ",\"leftNoNewlineAtEof\":";
  append_bool(out, r.left_last);
  out += ",\"rightNoNewlineAtEof\":";
  append_bool(out, r.right_last);
  append_invalid(out, "leftInvalid", r.left.invalid);
  append_invalid(out, "rightInvalid", r.right.invalid);
  out += '}';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  out.reserve(out.size() + n + 2);
  out += '"';
  std::size_t i = 0;
  while (i < n) {
    // Copy the run that needs nothing, eight bytes at a time where it can:
    // nearly every line of a text file is one such run.
    std::size_t run = i;
    // Multiplying `ones` by a byte repeats it in all eight places. The XOR below turns a matching
    // byte into 0, and subtracting 1 from a 0 byte sets its high bit.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (run + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + run, 8);
      const std::uint64_t quote = w ^ (ones * '"'), slash = w ^ (ones * '\\');
      // A byte below 0x20, a quote, a backslash or any byte of 0x80 and up;
      // a borrow from one of them may flag its neighbour too, never a miss.
      const std::uint64_t special =
          ((w - ones * 0x20) | ((quote - ones) & ~quote) | ((slash - ones) & ~slash) | w) & highs;
      // At least one of these eight bytes is a real hit, and the byte loop below finds the first.
      if (special != 0) break;
      run += 8;
    }
    while (run < n && !needs_care(p[run])) ++run;
    out.append(text.data() + i, run - i);
    i = run;
    if (i == n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      append_escaped_control(out, c);
      ++i;
      continue;
    }
    std::size_t valid = 0;
    const std::size_t length = sequence_length(p + i, n - i, &valid);
    if (length != 0) {
      out.append(text.data() + i, length);
      i += length;
    } else {
      // The ill-formed part goes; the byte that broke it starts afresh.
      out.append(kReplacement, 3);
      // `valid` is at least 1, so the loop always moves on. For E2 82 41 it is 2: one replacement
      // is written, then 41 is copied as A.
      i += valid;
    }
  }
  out += '"';
}

std::string page_json_text(const ResultSession& session, Layout layout, std::uint64_t start,
                           std::optional<std::uint64_t> limit) {
  const PageRows page = collect_page(session, layout, start, limit);
  // Only a guess to save regrowth: escapes and invalid spans are not counted.
  std::size_t estimate = 96;
  for (const PageRow& row : page.rows) {
    estimate += 330 + (row.left.content ? row.left.content->size() : 0) +
                (row.right.content ? row.right.content->size() : 0);
  }
  std::string out;
  out.reserve(estimate);
  out += "{\"start\":";
  append_number(out, page.start);
  out += ",\"end\":";
  append_number(out, page.end);
  out += ",\"total\":";
  append_number(out, page.total);
  out += ",\"rows\":[";
  for (std::size_t k = 0; k < page.rows.size(); ++k) {
    if (k > 0) out += ',';
    append_row(out, page.rows[k]);
  }
  out += "],\"hasMore\":";
  // collect_page may stop early at its byte budget; `end` then lies just after the last row taken,
  // so this is true and the next page can start there.
  append_bool(out, page.end < page.total);
  out += '}';
  return out;
}

}  // namespace kelvorin::engine
