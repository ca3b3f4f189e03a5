/*
 * Turns the runs of a finished line comparison into a pageable list of hunks. index_hunks groups
 * neighbouring non-equal runs into spans of run indexes, independent of layout. change_page_json
 * reads those spans and the rows from the session, cuts out one page, and converts run indexes to
 * row positions through run_start and run_length, so one index serves both layouts.
 * hunk_at_or_before searches the same spans for a reader's position.
 */
#include "change_list.hpp"

#include <algorithm>
#include <string>

#include "line_display.hpp"
#include "result_session.hpp"

namespace kelvorin::engine {
namespace {

std::uint32_t run_start(const RowRun& run, Layout layout) {
  return layout == Layout::kSplit ? run.row_start : run.unified_start;
}

std::uint32_t run_length(const RowRun& run, Layout layout) {
  return layout == Layout::kSplit ? run.length : run.unified_length();
}

// A hunk mixing kinds, such as a removed run followed by an added one, clears both flags and is
// "modified". The span must hold at least one run, or the answer would be "added".
const char* hunk_kind(const DiffRows& rows, const HunkSpan& hunk) {
  bool all_added = true, all_removed = true;
  for (std::uint32_t r = hunk.first_run; r < hunk.end_run; ++r) {
    if (rows.runs[r].kind != RowKind::kAdded) all_added = false;
    if (rows.runs[r].kind != RowKind::kRemoved) all_removed = false;
  }
  return all_added ? "added" : all_removed ? "removed" : "modified";
}

// The first line of the hunk as the reader knows it: the old line of a
// removal, the new line otherwise, cut short at a character.
Json first_text(const ResultSession& session, const RowRun& run) {
  // row_start counts split positions, so the row is fetched in the split layout whichever layout
  // the page asked for.
  Json row = row_json_at(session, Layout::kSplit, run.row_start);
  const Json& text = run.kind == RowKind::kRemoved ? row["leftContent"] : row["rightContent"];
  if (!text.is_string()) return Json("");
  const std::string& full = text.get_ref<const std::string&>();
  return Json(std::string(cut_at_character(full, kChangeTextBytes)));
}

Json line_json(bool has, std::uint32_t line) {
  return has ? Json(std::uint64_t{line} + 1) : Json(nullptr);
}

}  // namespace

std::vector<HunkSpan> index_hunks(const DiffRows& rows) {
  std::vector<HunkSpan> out;
  const auto count = static_cast<std::uint32_t>(rows.runs.size());
  std::uint32_t r = 0;
  while (r < count) {
    if (rows.runs[r].kind == RowKind::kEqual) {
      ++r;
      continue;
    }
    // r stops on the first equal run or at the end, so {first, r} is half-open and holds at least
    // one run.
    const std::uint32_t first = r;
    while (r < count && rows.runs[r].kind != RowKind::kEqual) ++r;
    out.push_back({first, r});
  }
  return out;
}

std::optional<std::uint64_t> hunk_at_or_before(const DiffRows& rows,
                                               const std::vector<HunkSpan>& hunks, Layout layout,
                                               std::uint64_t position) {
  // The search needs hunk starts in ascending order. With starts 3 and 10, position 7 finds the
  // second hunk and steps back to index 0, while position 2 finds the first and gives nullopt.
  auto after = std::upper_bound(hunks.begin(), hunks.end(), position,
                                [&](std::uint64_t p, const HunkSpan& hunk) {
                                  return p < run_start(rows.runs[hunk.first_run], layout);
                                });
  if (after == hunks.begin()) return std::nullopt;
  return static_cast<std::uint64_t>(after - hunks.begin()) - 1;
}

Json change_page_json(const ResultSession& session, Layout layout, std::uint64_t start,
                      std::uint64_t limit, std::optional<std::uint64_t> position) {
  const DiffRows& rows = session.rows;
  const std::vector<HunkSpan>& hunks = session.hunks;
  const std::uint64_t total = hunks.size();
  const std::uint64_t from = std::min(start, total);
  // Clamping start to the total first makes a start past the end an empty page.
  const std::uint64_t to = std::min(total, from + std::min(limit, kMaxChangePage));
  Json changes = Json::array();
  for (std::uint64_t i = from; i < to; ++i) {
    const HunkSpan& hunk = hunks[i];
    const RowRun& first = rows.runs[hunk.first_run];
    const RowRun& last = rows.runs[hunk.end_run - 1];
    const std::uint32_t begin = run_start(first, layout);
    Json change = Json::object();
    change["start"] = begin;
    // Last run's start plus its length, less the hunk's start: 14 + 3 - 10 gives 7 rows.
    change["count"] = run_start(last, layout) + run_length(last, layout) - begin;
    change["kind"] = hunk_kind(rows, hunk);
    change["leftLine"] = line_json(first.has_left(), first.left_start);
    change["rightLine"] = line_json(first.has_right(), first.right_start);
    change["text"] = first_text(session, first);
    changes.push_back(std::move(change));
  }
  Json out = Json::object();
  out["total"] = total;
  out["start"] = from;
  out["changes"] = std::move(changes);
  if (position) {
    auto at = hunk_at_or_before(rows, hunks, layout, *position);
    out["positionChange"] = at ? Json(*at) : Json(nullptr);
  } else {
    out["positionChange"] = nullptr;
  }
  return out;
}

}  // namespace kelvorin::engine
