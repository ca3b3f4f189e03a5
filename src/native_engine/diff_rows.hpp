#pragma once
// The rows of a line comparison in both layouts. Rows are kept as runs of one
// kind over consecutive lines, so a file of millions of unchanged lines costs
// one record; every row and unified entry is found from its position by a
// binary search over the runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cancellation.hpp"

namespace kelvorin::engine {

enum class RowKind : std::uint8_t { kEqual = 0, kAdded = 1, kRemoved = 2, kModified = 3 };
const char* row_kind_word(RowKind kind);

enum class Layout { kSplit, kUnified };

struct RowRun {
  std::uint32_t row_start;      // split position of the first row
  std::uint32_t unified_start;  // unified position of its first entry
  std::uint32_t left_start;     // first left line (unused for added rows)
  std::uint32_t right_start;    // first right line (unused for removed rows)
  std::uint32_t length;         // rows in the run
  RowKind kind;

  // A modified row shows as two unified entries: removed, then added.
  std::uint32_t unified_length() const { return kind == RowKind::kModified ? 2 * length : length; }
  bool has_left() const { return kind != RowKind::kAdded; }
  bool has_right() const { return kind != RowKind::kRemoved; }
};

struct DiffStats {
  std::uint64_t added = 0, removed = 0, modified = 0, unchanged = 0, total = 0;
};

struct DiffRows {
  std::vector<RowRun> runs;  // adjacent runs never are both "equal"
  std::uint32_t split_count = 0;
  std::uint32_t unified_count = 0;
  DiffStats stats;
  std::uint64_t change_count() const { return stats.total - stats.unchanged; }
};

// Builds the rows from the change marks of the two sides. `progress` is told
// how many of the (left + right) lines were processed, now and then.
// A cancelled build returns early with incomplete rows.
DiffRows build_rows(const std::uint8_t* left_changed, std::size_t left_count,
                    const std::uint8_t* right_changed, std::size_t right_count,
                    const std::function<void(std::size_t)>& progress, const CancelToken& cancel);

// One position of a layout, resolved.
struct RowAt {
  std::uint32_t row;                   // split position
  RowKind kind;                        // the split row's kind
  RowKind display;                     // as shown in this layout
  const char* side;                    // "left", "right", or nullptr in the split layout
  std::optional<std::uint32_t> left;   // left line index
  std::optional<std::uint32_t> right;  // right line index
};

std::uint32_t layout_count(const DiffRows& rows, Layout layout);

// Index of the run holding `position` of the layout; position < layout count.
std::size_t run_at(const DiffRows& rows, Layout layout, std::uint32_t position);
RowAt row_at(const DiffRows& rows, Layout layout, std::size_t run, std::uint32_t position);

enum class Direction { kNext, kPrevious };

// The next change after `from` (or the first), or the previous change before
// `from` (or the last), in the layout's positions; a change of the unified
// layout is the first entry of a row that is not "equal".
std::optional<std::uint32_t> find_change(const DiffRows& rows, Layout layout,
                                         std::optional<std::uint64_t> from, Direction direction);

// At most 256 counts of change positions over the layout, for an overview map.
std::vector<std::uint32_t> change_buckets(const DiffRows& rows, Layout layout);

}  // namespace kelvorin::engine
