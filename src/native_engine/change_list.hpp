#pragma once
// The change list of a line comparison: its hunks, each a maximal stretch of
// rows that are not "equal". A result of millions of rows may hold millions
// of hunks, so the list is indexed once per session and read in pages.

#include <cstdint>
#include <optional>
#include <vector>

#include "diff_rows.hpp"
#include "json.hpp"

namespace kelvorin::engine {

struct ResultSession;

// One hunk: the runs [first_run, end_run) of the rows, none of them equal.
struct HunkSpan {
  std::uint32_t first_run;
  std::uint32_t end_run;
};

std::vector<HunkSpan> index_hunks(const DiffRows& rows);

// Index of the hunk holding `position` of the layout, else of the last hunk
// before it; nullopt before the first hunk.
std::optional<std::uint64_t> hunk_at_or_before(const DiffRows& rows,
                                               const std::vector<HunkSpan>& hunks, Layout layout,
                                               std::uint64_t position);

inline constexpr std::uint64_t kMaxChangePage = 500;
// Longest first-line text a change carries, in bytes (cut at a character).
inline constexpr std::size_t kChangeTextBytes = 240;

// {total, start, changes: [{start, count, kind, leftLine, rightLine, text}],
//  positionChange}: the hunks [start, start + limit) in the layout's
// positions, with their first line's text, and, when `position` is given,
// the index of the hunk holding it or the last before it (or null).
Json change_page_json(const ResultSession& session, Layout layout, std::uint64_t start,
                      std::uint64_t limit, std::optional<std::uint64_t> position);

}  // namespace kelvorin::engine
