#pragma once
// A finished comparison as the page reads it: both texts, kept once, with
// their line offsets, and the rows as runs. A session never changes after it
// was built, so any number of page reads may share it while jobs run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "change_list.hpp"
#include "diff_rows.hpp"
#include "json.hpp"
#include "line_display.hpp"
#include "line_index.hpp"
#include "text_decoding.hpp"

namespace kelvorin::engine {

inline constexpr std::uint64_t kDefaultPageLimit = 400;
inline constexpr std::uint64_t kMaxPageRows = 2000;
inline constexpr std::size_t kMaxPageBytes = 4u << 20;    // serialised rows per page
inline constexpr std::size_t kMaxLineTextBytes = 262144;  // per line text in a page

struct SideText {
  DecodedText text;
  LineIndex lines;
  std::string_view view() const { return text.view(); }
};

// Hands the memory freed with a session back to the system: the allocator
// keeps freed pages of its arenas otherwise, and the idle program would grow
// with every comparison made. Declared first in the session, so that it is
// destroyed last, after the texts and rows.
struct MemoryReturn {
  MemoryReturn() = default;
  MemoryReturn(const MemoryReturn&) = default;
  MemoryReturn& operator=(const MemoryReturn&) = default;
  ~MemoryReturn();
};

// Returns the freed memory of every arena to the system.
void return_free_memory();

// Fixes the allocator's thresholds before the first job: every large block
// (texts, offsets, ids) then has pages of its own that go back to the system
// when it is freed, and the ends of the arenas are trimmed past 1 MiB. Left
// to itself the allocator raises both thresholds after the first large block
// is freed and keeps up to 64 MiB per arena for good.
void size_allocator_for_jobs();

struct ResultSession {
  MemoryReturn memory_return;
  std::string session_id;
  SideText left;
  SideText right;
  DiffRows rows;
  std::vector<std::uint32_t> split_buckets;
  std::vector<std::uint32_t> unified_buckets;
  std::vector<HunkSpan> hunks;
};

// Fills in what the summary needs beyond the rows.
void finish_session(ResultSession& session);

Json summary_json(const ResultSession& session);

// One row of a page, resolved but not yet written.
struct RowText {
  std::optional<std::string_view> content;  // already cut to kMaxLineTextBytes
  bool truncated = false;
  // Holds `content` when the line had to be decoded to be shown.
  std::shared_ptr<const std::string> decoded;
  // Stand-ins for ill-formed bytes in `content`: [begin, end) pairs in
  // UTF-16 code units, written as "leftInvalid"/"rightInvalid" when any.
  std::vector<std::uint32_t> invalid;
};
struct PageRow {
  std::uint32_t position;
  RowAt at;
  RowText left, right;
  bool left_last, right_last;  // carries the last line of a side without a final break
};
struct PageRows {
  std::uint64_t start = 0, end = 0, total = 0;
  std::vector<PageRow> rows;
};

// The rows a page read returns: its limits applied and its byte budget kept.
PageRows collect_page(const ResultSession& session, Layout layout, std::uint64_t start,
                      std::optional<std::uint64_t> limit);

// The page as a JSON value (page_json.hpp writes the same text directly).
Json page_json(const ResultSession& session, Layout layout, std::uint64_t start,
               std::optional<std::uint64_t> limit);

// The serialised size of the row at `position`, as the page budget counts it.
std::size_t row_serialised_size(const ResultSession& session, Layout layout,
                                std::uint32_t position);
// The row at `position` as the page writes it.
Json row_json_at(const ResultSession& session, Layout layout, std::uint32_t position);

// Each side's display for one page read (one thread).
struct PageDisplays {
  explicit PageDisplays(const ResultSession& session)
      : left(session.left.text), right(session.right.text) {}
  LineDisplay left, right;
};

}  // namespace kelvorin::engine
