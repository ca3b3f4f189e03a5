#pragma once
// A finished comparison as the page reads it: both texts, kept once, with
// their line offsets, and the rows as runs. A session never changes after it
// was built, so any number of page reads may share it while jobs run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diff_rows.hpp"
#include "json.hpp"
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

struct ResultSession {
  std::string session_id;
  SideText left;
  SideText right;
  DiffRows rows;
  std::vector<std::uint32_t> split_buckets;
  std::vector<std::uint32_t> unified_buckets;
};

// Fills in what the summary needs beyond the rows.
void finish_session(ResultSession& session);

Json summary_json(const ResultSession& session);

Json page_json(const ResultSession& session, Layout layout, std::uint64_t start,
               std::optional<std::uint64_t> limit);

// The serialised size of the row at `position`, as the page budget counts it.
std::size_t row_serialised_size(const ResultSession& session, Layout layout,
                                std::uint32_t position);
// The row at `position` as the page writes it.
Json row_json_at(const ResultSession& session, Layout layout, std::uint32_t position);

// Cuts `text` to at most `max_bytes` at a UTF-8 character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t max_bytes);

}  // namespace kelvorin::engine
