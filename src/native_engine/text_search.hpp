#pragma once
// Finding the next or previous row of a finished comparison whose text holds
// a query, in either side. The view holds only the rows near the screen, so a
// search over the whole result has to run here, over the session's texts.
//
// The scan walks the layout's positions from the one after (or before) the
// starting position and wraps around once, so every position is looked at
// and the starting row comes last. In the split layout a row matches when its
// left or its right line holds the query; in the unified layout an entry
// shows one side's line and matches on that line only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cancellation.hpp"
#include "diff_rows.hpp"
#include "result_session.hpp"

namespace kelvorin::engine {

inline constexpr std::size_t kMaxSearchQueryBytes = 4096;

struct SearchRequest {
  std::string query;
  Layout layout = Layout::kSplit;
  std::optional<std::uint64_t> from;  // none: from the top (next) or the bottom (previous)
  Direction direction = Direction::kNext;
  bool case_sensitive = false;
};

struct SearchHit {
  std::uint32_t position;  // in the request's layout
  bool right_side;         // the line that holds the query
  bool wrapped;            // found only after passing the end (or the start)
};

enum class SearchOutcome { kFound, kNotFound, kCancelled };

struct SearchResult {
  SearchOutcome outcome = SearchOutcome::kNotFound;
  std::optional<SearchHit> hit;
};

// True when `line` holds `query`; without case sensitivity, ASCII letters
// match either case (other characters match exactly).
bool line_holds(std::string_view line, std::string_view query, bool case_sensitive);

// `progress` is told the share of positions looked at, 0 to 100, now and then.
SearchResult search_rows(const ResultSession& session, const SearchRequest& request,
                         const std::function<void(int)>& progress, const CancelToken& cancel);

}  // namespace kelvorin::engine
