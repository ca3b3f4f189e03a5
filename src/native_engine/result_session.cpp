#include "result_session.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kelvorin::engine {
namespace {

RowText line_content(const SideText& side, LineDisplay& display,
                     std::optional<std::uint32_t> line) {
  RowText out;
  if (!line) return out;
  std::string_view text = line_at(side.view(), side.lines, *line);
  if (display.as_stored()) {
    // Nearly every side: the stored line is what is shown.
    if (text.size() > kMaxLineTextBytes) {
      text = cut_at_character(text, kMaxLineTextBytes);
      out.truncated = true;
    }
    out.content = text;
    return out;
  }
  ShownLine shown;
  display.show(text, kMaxLineTextBytes, &shown);
  out.truncated = shown.truncated;
  auto decoded = std::make_shared<std::string>(std::move(shown.decoded));
  out.content = *decoded;
  out.decoded = std::move(decoded);
  out.invalid = std::move(shown.invalid);
  return out;
}

bool carries_last_line(const SideText& side, std::optional<std::uint32_t> line) {
  return line && side.lines.no_newline_at_end() && *line + 1 == side.lines.count();
}

Json line_number(std::optional<std::uint32_t> line) {
  return line ? Json(std::uint64_t{*line} + 1) : Json(nullptr);
}

Json text_json(const RowText& text) {
  return text.content ? Json(std::string(*text.content)) : Json(nullptr);
}

PageRow page_row(const ResultSession& session, PageDisplays& displays, std::uint32_t position,
                 const RowAt& at) {
  return {position,
          at,
          line_content(session.left, displays.left, at.left),
          line_content(session.right, displays.right, at.right),
          carries_last_line(session.left, at.left),
          carries_last_line(session.right, at.right)};
}

Json invalid_json(const std::vector<std::uint32_t>& invalid) {
  Json out = Json::array();
  for (std::size_t k = 0; k + 1 < invalid.size(); k += 2) {
    out.push_back(Json::array({invalid[k], invalid[k + 1]}));
  }
  return out;
}

// Rows are written straight into the object's storage in their key order:
// the keys are distinct, so the lookup of ordinary insertion is wasted work
// on pages of thousands of rows.
Json row_json(const PageRow& r) {
  static const std::string keys[] = {
      "index",         "type",           "displayType",        "side",
      "leftLineNo",    "rightLineNo",    "leftContent",        "rightContent",
      "leftTruncated", "rightTruncated", "leftNoNewlineAtEof", "rightNoNewlineAtEof"};
  Json row(Json::value_t::object);
  auto& fields = row.get_ref<Json::object_t&>();
  fields.reserve(12);
  fields.emplace_back(keys[0], r.position);
  fields.emplace_back(keys[1], row_kind_word(r.at.kind));
  fields.emplace_back(keys[2], row_kind_word(r.at.display));
  fields.emplace_back(keys[3], r.at.side ? Json(r.at.side) : Json(nullptr));
  fields.emplace_back(keys[4], line_number(r.at.left));
  fields.emplace_back(keys[5], line_number(r.at.right));
  fields.emplace_back(keys[6], text_json(r.left));
  fields.emplace_back(keys[7], text_json(r.right));
  fields.emplace_back(keys[8], r.left.truncated);
  fields.emplace_back(keys[9], r.right.truncated);
  fields.emplace_back(keys[10], r.left_last);
  fields.emplace_back(keys[11], r.right_last);
  if (!r.left.invalid.empty()) fields.emplace_back("leftInvalid", invalid_json(r.left.invalid));
  if (!r.right.invalid.empty()) fields.emplace_back("rightInvalid", invalid_json(r.right.invalid));
  return row;
}

std::size_t digits(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

// Bytes a JSON string takes as the serialiser writes it (UTF-8 kept as it
// is): quotes, two-byte escapes for the common controls, the quote and the
// backslash, six bytes (\u00XX) for the other controls.
std::size_t string_size(std::string_view s) {
  std::size_t n = s.size() + 2;
  const char* p = s.data();
  std::size_t left = s.size();
  // Eight bytes at a time while none of them needs escaping (no byte below
  // 0x20, no '"', no '\\'), which is nearly every line of a text file.
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto has_byte = [&](std::uint64_t w, unsigned char c) {
    const std::uint64_t x = w ^ (ones * c);
    return ((x - ones) & ~x & highs) != 0;
  };
  while (left >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const bool control = ((w - ones * 0x20) & ~w & highs) != 0;
    if (control || has_byte(w, '"') || has_byte(w, '\\')) break;
    p += 8;
    left -= 8;
  }
  for (; left > 0; ++p, --left) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    n += (c == '"' || c == '\\' || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D)
             ? 1
             : 5;
  }
  return n;
}

// The serialised size of a row, computed instead of serialising it twice.
std::size_t serialised_size(const PageRow& r) {
  // Keys, colons, commas and braces of a row: everything but the values.
  static const std::size_t skeleton = [] {
    PageRow empty{};
    empty.at.kind = empty.at.display = RowKind::kEqual;
    Json row = row_json(empty);
    std::size_t values = 0;
    for (const auto& [key, value] : row.items()) values += value.dump().size();
    return row.dump().size() - values;
  }();
  auto number = [](std::optional<std::uint32_t> line) {
    return line ? digits(std::uint64_t{*line} + 1) : 4;
  };
  auto text = [](const RowText& t) { return t.content ? string_size(*t.content) : 4; };
  auto boolean = [](bool b) { return b ? std::size_t{4} : std::size_t{5}; };
  // ,"leftInvalid":[[a,b],[c,d]]
  auto invalid = [](const char* key, const std::vector<std::uint32_t>& spans) {
    if (spans.empty()) return std::size_t{0};
    std::size_t n = std::strlen(key) + std::strlen(",\"\":[]") + spans.size() / 2 * 4 - 1;
    for (std::uint32_t v : spans) n += digits(v);
    return n;
  };
  return skeleton + digits(r.position) + std::strlen(row_kind_word(r.at.kind)) + 2 +
         std::strlen(row_kind_word(r.at.display)) + 2 +
         (r.at.side ? std::strlen(r.at.side) + 2 : 4) + number(r.at.left) + number(r.at.right) +
         text(r.left) + text(r.right) + boolean(r.left.truncated) + boolean(r.right.truncated) +
         boolean(r.left_last) + boolean(r.right_last) + invalid("leftInvalid", r.left.invalid) +
         invalid("rightInvalid", r.right.invalid);
}

// What the page tells the user about a side's encoding: which one its lines
// are shown in, how that was decided, whether a byte-order mark led the file,
// and whether every byte is well-formed in it.
Json encoding_json(const DecodedText& text) {
  Json out = Json::object();
  out["encoding"] = encoding_id(text.encoding.encoding);
  out["label"] = encoding_label(text.encoding.encoding);
  out["source"] = encoding_source_id(text.encoding.source);
  out["bom"] = text.encoding.bom_length > 0;
  out["exact"] = text.exact;
  return out;
}

}  // namespace

namespace {

// Bounds the allocator to two arenas, set as the program loads, before any
// thread has taken an arena of its own (the bound is read once, when the
// first arenas are handed out). Left to itself the allocator gives each new
// thread (reading threads, comparison jobs, the toolkit's workers) an arena
// of up to 64 MiB, and the pages freed in them stay with the process after a
// tab closes; with two, the window's thread keeps the main arena and every
// other thread shares one, which trimming then gives back.
struct ArenaBound {
  ArenaBound() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
  }
};
const ArenaBound arena_bound;

}  // namespace

void return_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void size_allocator_for_jobs() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
#endif
}

MemoryReturn::~MemoryReturn() { return_free_memory(); }

std::size_t row_serialised_size(const ResultSession& session, Layout layout,
                                std::uint32_t position) {
  const std::size_t run = run_at(session.rows, layout, position);
  PageDisplays displays(session);
  return serialised_size(
      page_row(session, displays, position, row_at(session.rows, layout, run, position)));
}

Json row_json_at(const ResultSession& session, Layout layout, std::uint32_t position) {
  const std::size_t run = run_at(session.rows, layout, position);
  PageDisplays displays(session);
  return row_json(
      page_row(session, displays, position, row_at(session.rows, layout, run, position)));
}

void finish_session(ResultSession& session) {
  session.split_buckets = change_buckets(session.rows, Layout::kSplit);
  session.unified_buckets = change_buckets(session.rows, Layout::kUnified);
  session.hunks = index_hunks(session.rows);
}

Json summary_json(const ResultSession& session) {
  const DiffStats& s = session.rows.stats;
  Json stats = Json::object();
  stats["added"] = s.added;
  stats["removed"] = s.removed;
  stats["modified"] = s.modified;
  stats["unchanged"] = s.unchanged;
  stats["total"] = s.total;
  Json out = Json::object();
  out["sessionId"] = session.session_id;
  out["stats"] = std::move(stats);
  out["leftEol"] = eol_word(session.left.lines.eol);
  out["rightEol"] = eol_word(session.right.lines.eol);
  out["leftNoNewlineAtEof"] = session.left.lines.no_newline_at_end();
  out["rightNoNewlineAtEof"] = session.right.lines.no_newline_at_end();
  out["splitRowCount"] = session.rows.split_count;
  out["unifiedRowCount"] = session.rows.unified_count;
  out["changeCount"] = session.rows.change_count();
  out["leftEncoding"] = encoding_json(session.left.text);
  out["rightEncoding"] = encoding_json(session.right.text);
  out["splitChangeBuckets"] = session.split_buckets;
  out["unifiedChangeBuckets"] = session.unified_buckets;
  return out;
}

PageRows collect_page(const ResultSession& session, Layout layout, std::uint64_t start,
                      std::optional<std::uint64_t> limit) {
  std::uint64_t wanted = limit.value_or(kDefaultPageLimit);
  wanted = std::clamp<std::uint64_t>(wanted, 1, kMaxPageRows);
  PageRows page;
  page.total = layout_count(session.rows, layout);
  page.start = std::min(start, page.total);
  page.end = page.start;
  const std::uint64_t last = std::min(page.total, page.start + wanted);
  page.rows.reserve(last - page.start);
  std::size_t bytes = 0;
  if (page.start < last) {
    PageDisplays displays(session);
    std::size_t run = run_at(session.rows, layout, static_cast<std::uint32_t>(page.start));
    for (std::uint64_t p = page.start; p < last; ++p) {
      const auto position = static_cast<std::uint32_t>(p);
      const RowRun& r = session.rows.runs[run];
      const std::uint32_t run_end = (layout == Layout::kSplit ? r.row_start : r.unified_start) +
                                    (layout == Layout::kSplit ? r.length : r.unified_length());
      if (position >= run_end) ++run;
      PageRow row =
          page_row(session, displays, position, row_at(session.rows, layout, run, position));
      const std::size_t size = serialised_size(row);
      // The first row always goes out, however large; later rows only while
      // the page stays within its byte budget.
      if (p > page.start && bytes + size > kMaxPageBytes) break;
      bytes += size;
      page.rows.push_back(std::move(row));
      page.end = p + 1;
    }
  }
  return page;
}

Json page_json(const ResultSession& session, Layout layout, std::uint64_t start,
               std::optional<std::uint64_t> limit) {
  const PageRows page = collect_page(session, layout, start, limit);
  Json rows = Json::array();
  rows.get_ref<Json::array_t&>().reserve(page.rows.size());
  for (const PageRow& row : page.rows) rows.push_back(row_json(row));
  Json out = Json::object();
  out["start"] = page.start;
  out["end"] = page.end;
  out["total"] = page.total;
  out["rows"] = std::move(rows);
  out["hasMore"] = page.end < page.total;
  return out;
}

}  // namespace kelvorin::engine
