/*
 * Finds the next or previous position in a diff layout whose shown text holds a query. search_rows
 * starts one step beyond the given position and goes round the layout at most once, stopping at
 * the first hit or on a cancel. At each position it looks up the row, brings the line of each side
 * concerned into its displayed form and hands it to line_holds, which compares bytes.
 */
#include "text_search.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

namespace kelvorin::engine {
namespace {

// How many positions are looked at between two progress reports and
// cancellation checks: small enough to answer a cancel within milliseconds,
// large enough that the checks cost nothing.
constexpr std::uint32_t kCheckEvery = 1u << 14;

// Folds ASCII letters only. Bytes of multi-byte UTF-8 characters pass unchanged, so they stay
// intact, but É and é remain different even when case is ignored.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool line_holds(std::string_view line, std::string_view query, bool case_sensitive) {
  if (query.empty()) return true;
  if (line.size() < query.size()) return false;
  if (case_sensitive) {
    return std::search(line.begin(), line.end(),
                       std::boyer_moore_horspool_searcher(query.begin(), query.end())) !=
           line.end();
  }
  // Folds both sides itself, so it is also right for callers that pass a query in mixed case.
  return std::search(line.begin(), line.end(), query.begin(), query.end(),
                     [](char a, char b) { return fold(a) == fold(b); }) != line.end();
}

SearchResult search_rows(const ResultSession& session, const SearchRequest& request,
                         const std::function<void(int)>& progress, const CancelToken& cancel) {
  const DiffRows& rows = session.rows;
  const std::uint32_t total = layout_count(rows, request.layout);
  SearchResult result;
  if (total == 0 || request.query.empty()) return result;
  const bool forward = request.direction == Direction::kNext;
  std::string query = request.query;
  if (!request.case_sensitive) std::transform(query.begin(), query.end(), query.begin(), fold);

  // The first position looked at, then `total` steps around the layout.
  std::uint64_t first;
  if (request.from) {
    // Clamped so that a position beyond the last row counts as the last row.
    const std::uint64_t from = std::min<std::uint64_t>(*request.from, total - 1);
    // With 10 positions, 9 going forward starts at 0, and 0 going back starts at 9. The given
    // position is thus looked at last, and a sole match there is still found. Adding `total - 1`
    // steps back without going below zero.
    first = forward ? (from + 1) % total : (from + total - 1) % total;
  } else {
    first = forward ? 0 : total - 1;
  }
  const std::string_view left_text = session.left.view();
  const std::string_view right_text = session.right.view();
  // The query is matched against the text as it is shown: a line that had
  // to be decoded is searched in its decoded form, stand-ins included.
  LineDisplay left_display(session.left.text), right_display(session.right.text);
  ShownLine shown;
  auto shown_line = [&](LineDisplay& display, std::string_view stored) {
    if (display.as_stored()) return stored;
    display.show(stored, stored.size() * 4 + 16, &shown);
    return shown.text;
  };
  std::size_t run = run_at(rows, request.layout, static_cast<std::uint32_t>(first));
  std::uint64_t position = first;
  for (std::uint64_t step = 0; step < total; ++step) {
    // True at step 0 as well, so a search cancelled beforehand ends before any line is read.
    if (step % kCheckEvery == 0) {
      if (cancel.requested()) {
        result.outcome = SearchOutcome::kCancelled;
        return result;
      }
      // `step` stays below `total`, so the reported figure ends at 99 at most; 100 is never sent.
      if (progress) progress(static_cast<int>(step * 100 / total));
    }
    const auto p = static_cast<std::uint32_t>(position);
    // Keep the run in step with the position instead of searching for it each time.
    if (forward) {
      // After wrapping past the end the run has to start over, because the loop below only moves
      // forward. The backward branch resets to the last run for the same reason.
      if (p == 0) run = 0;
      while (run + 1 < rows.runs.size() &&
             p >= (request.layout == Layout::kSplit ? rows.runs[run + 1].row_start
                                                    : rows.runs[run + 1].unified_start)) {
        ++run;
      }
    } else {
      if (p == total - 1) run = rows.runs.size() - 1;
      while (run > 0 && p < (request.layout == Layout::kSplit ? rows.runs[run].row_start
                                                              : rows.runs[run].unified_start)) {
        --run;
      }
    }
    const RowAt at = row_at(rows, request.layout, run, p);
    const bool unified = request.layout == Layout::kUnified;
    // In the unified layout a side is searched only if the row names it, even when both line
    // numbers are set; the split layout searches each side that has a line.
    const bool look_left = at.left && (!unified || std::strcmp(at.side, "left") == 0);
    const bool look_right = at.right && (!unified || std::strcmp(at.side, "right") == 0);
    std::optional<bool> right_side;
    if (look_left &&
        line_holds(shown_line(left_display, line_at(left_text, session.left.lines, *at.left)),
                   query, request.case_sensitive)) {
      // The left side is tried first and ends the test, so a row matching on both sides gives one
      // hit, on the left.
      right_side = false;
    } else if (look_right &&
               line_holds(
                   shown_line(right_display, line_at(right_text, session.right.lines, *at.right)),
                   query, request.case_sensitive)) {
      right_side = true;
    }
    if (right_side) {
      // From 7 going forward, a hit at 2 has wrapped, and so has one at 7 itself, reached after a
      // full round. Without a starting position nothing counts as wrapped.
      const bool wrapped =
          request.from && (forward ? position <= *request.from : position >= *request.from);
      result.outcome = SearchOutcome::kFound;
      result.hit = SearchHit{p, *right_side, wrapped};
      return result;
    }
    position = forward ? (position + 1) % total : (position + total - 1) % total;
  }
  // A full round without a match returns the result as constructed, the same as for an empty query
  // or layout.
  return result;
}

}  // namespace kelvorin::engine
