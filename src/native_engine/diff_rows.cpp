/*
 * Turns per-line change marks into runs of rows and answers questions about positions in them.
 * build_rows walks the marks twice, once to count the runs and once to store them with running
 * starts for both layouts. A modified row takes one entry in the split layout and two in the
 * unified one, left line first. The lookups rest on what build_rows guarantees: runs are not
 * empty, are sorted, and follow each other without gaps from position 0. Callers find a run with
 * run_at and pass its index to row_at.
 */
#include "diff_rows.hpp"

#include <algorithm>
#include <limits>

namespace kelvorin::engine {
namespace {

std::uint32_t start_of(const RowRun& run, Layout layout) {
  return layout == Layout::kSplit ? run.row_start : run.unified_start;
}

std::uint32_t length_of(const RowRun& run, Layout layout) {
  return layout == Layout::kSplit ? run.length : run.unified_length();
}

// In the unified layout a modified run has a change at every second entry
// (the "removed" half); every other run that is not equal changes everywhere.
std::uint32_t change_stride(const RowRun& run, Layout layout) {
  return layout == Layout::kUnified && run.kind == RowKind::kModified ? 2 : 1;
}

}  // namespace

const char* row_kind_word(RowKind kind) {
  switch (kind) {
    case RowKind::kEqual:
      return "equal";
    case RowKind::kAdded:
      return "added";
    case RowKind::kRemoved:
      return "removed";
    case RowKind::kModified:
      return "modified";
  }
  return "equal";
}

namespace {

// Walks the marks block by block: `emit(kind, left, right, length)` for each
// run of rows in order. Returns false when `cancelled()` says so.
template <class Emit, class Checkpoint>
bool walk_blocks(const std::uint8_t* left_changed, std::size_t left_count,
                 const std::uint8_t* right_changed, std::size_t right_count, Emit&& emit,
                 Checkpoint&& checkpoint) {
  std::size_t i = 0, j = 0;  // next left line, next right line
  std::size_t reported = 0;
  while (i < left_count || j < right_count) {
    const std::size_t i0 = i, j0 = j;
    while (i < left_count && j < right_count && !left_changed[i] && !right_changed[j]) ++i, ++j;
    // The length may be zero here and for the modified run below, so both callbacks skip empty
    // runs.
    emit(RowKind::kEqual, i0, j0, i - i0);
    // A changed block: the changed lines on both sides up to the next pair.
    const std::size_t li = i, rj = j;
    while (i < left_count && left_changed[i]) ++i;
    while (j < right_count && right_changed[j]) ++j;
    const std::size_t left_len = i - li, right_len = j - rj;
    // True only when this round moved neither index, for example with one unchanged line left over
    // on the left and none on the right. Each pass through this branch consumes one line, so the
    // loop still ends.
    if (left_len == 0 && right_len == 0 && i0 == i) {
      // Unpaired unchanged lines would mean inconsistent marks; show them as
      // changed rather than loop forever.
      if (i < left_count) {
        emit(RowKind::kRemoved, i++, 0, 1);
      } else {
        emit(RowKind::kAdded, 0, j++, 1);
      }
      continue;
    }
    // Changed lines are paired in order and the surplus of the longer side follows. Three changed
    // lines on the left against five on the right give three modified rows and then two added
    // ones.
    const std::size_t pairs = std::min(left_len, right_len);
    emit(RowKind::kModified, li, rj, pairs);
    if (left_len > pairs) emit(RowKind::kRemoved, li + pairs, 0, left_len - pairs);
    if (right_len > pairs) emit(RowKind::kAdded, 0, rj + pairs, right_len - pairs);
    // Both sides' lines count together, so progress and cancellation are handled about every 65536
    // lines and not for each block.
    if (i + j - reported >= (std::size_t{1} << 16)) {
      reported = i + j;
      if (!checkpoint(reported)) return false;
    }
  }
  // A last call with the full count, so progress reaches its end even for inputs shorter than one
  // interval.
  return checkpoint(i + j);
}

}  // namespace

DiffRows build_rows(const std::uint8_t* left_changed, std::size_t left_count,
                    const std::uint8_t* right_changed, std::size_t right_count,
                    const std::function<void(std::size_t)>& progress, const CancelToken& cancel) {
  DiffRows out;
  // Count the runs first: the session keeps them for its whole life, so they
  // get exactly their room instead of up to twice it.
  std::size_t runs = 0;
  bool last_equal = false;
  walk_blocks(
      left_changed, left_count, right_changed, right_count,
      [&](RowKind kind, std::size_t, std::size_t, std::size_t length) {
        if (length == 0) return;
        const bool equal = kind == RowKind::kEqual;
        // Must join neighbouring equal runs by the same rule as push below, or the reserved room
        // would not match the runs stored. This pass leaves progress alone, so the caller sees it
        // rise only once.
        if (!(equal && last_equal)) ++runs;
        last_equal = equal;
      },
      [&](std::size_t) { return !cancel.requested(); });
  // A cancelled build returns empty or partial rows with no error, so the caller has to test the
  // token before using them.
  if (cancel.requested()) return out;
  out.runs.reserve(runs);

  auto push = [&](RowKind kind, std::size_t left, std::size_t right, std::size_t length) {
    if (length == 0) return;
    const auto len = static_cast<std::uint32_t>(length);
    if (kind == RowKind::kEqual && !out.runs.empty() && out.runs.back().kind == RowKind::kEqual) {
      out.runs.back().length += len;
    } else {
      // The counts before this run is added are its starts. After 10 equal and 3 modified rows,
      // the next run starts at split row 13 and unified entry 16.
      out.runs.push_back({out.split_count, out.unified_count, static_cast<std::uint32_t>(left),
                          static_cast<std::uint32_t>(right), len, kind});
    }
    out.split_count += len;
    out.unified_count += kind == RowKind::kModified ? 2 * len : len;
    switch (kind) {
      case RowKind::kEqual:
        out.stats.unchanged += len;
        break;
      case RowKind::kAdded:
        out.stats.added += len;
        break;
      case RowKind::kRemoved:
        out.stats.removed += len;
        break;
      case RowKind::kModified:
        out.stats.modified += len;
        break;
    }
    out.stats.total += len;
  };
  walk_blocks(left_changed, left_count, right_changed, right_count, push, [&](std::size_t done) {
    if (progress) progress(done);
    return !cancel.requested();
  });
  return out;
}

std::uint32_t layout_count(const DiffRows& rows, Layout layout) {
  return layout == Layout::kSplit ? rows.split_count : rows.unified_count;
}

std::size_t run_at(const DiffRows& rows, Layout layout, std::uint32_t position) {
  // Finds the first run that starts after the position and steps back one. With starts 0, 10 and
  // 13, position 12 gives index 1. The rows must not be empty: with no runs the subtraction would
  // wrap.
  auto it = std::upper_bound(
      rows.runs.begin(), rows.runs.end(), position,
      [layout](std::uint32_t p, const RowRun& run) { return p < start_of(run, layout); });
  return static_cast<std::size_t>(it - rows.runs.begin()) - 1;
}

RowAt row_at(const DiffRows& rows, Layout layout, std::size_t run_index, std::uint32_t position) {
  const RowRun& run = rows.runs[run_index];
  RowAt at{};
  at.kind = run.kind;
  // The position must lie inside the given run; one before its start would wrap to a huge offset.
  std::uint32_t offset = position - start_of(run, layout);
  if (layout == Layout::kSplit) {
    at.display = run.kind;
    at.side = nullptr;
  } else if (run.kind == RowKind::kModified) {
    // For a modified run that starts at unified entry 10, entry 13 has offset 3. That is odd, so
    // it shows the right line as added, and halving gives offset 1, the run's second row.
    const bool first_half = offset % 2 == 0;
    at.display = first_half ? RowKind::kRemoved : RowKind::kAdded;
    at.side = first_half ? "left" : "right";
    offset /= 2;
  } else {
    at.display = run.kind;
    at.side = run.kind == RowKind::kAdded ? "right" : "left";
  }
  // This is the split row in both layouts, so the two entries of a modified pair share one row
  // number.
  at.row = run.row_start + offset;
  if (run.has_left()) at.left = run.left_start + offset;
  if (run.has_right()) at.right = run.right_start + offset;
  return at;
}

// The search leaves out from itself in both directions. Without from it begins at the first entry
// going forward and at the last going back.
std::optional<std::uint32_t> find_change(const DiffRows& rows, Layout layout,
                                         std::optional<std::uint64_t> from, Direction direction) {
  const std::uint64_t total = layout_count(rows, layout);
  if (total == 0) return std::nullopt;
  if (direction == Direction::kNext) {
    const std::uint64_t p = from ? *from + 1 : 0;
    if (p >= total) return std::nullopt;
    auto position = static_cast<std::uint32_t>(p);
    for (std::size_t r = run_at(rows, layout, position); r < rows.runs.size(); ++r) {
      const RowRun& run = rows.runs[r];
      const std::uint32_t start = start_of(run, layout);
      if (position < start) position = start;
      if (run.kind == RowKind::kEqual) continue;
      const std::uint32_t stride = change_stride(run, layout);
      // Rounds up to the next entry that begins a change. With start 10, stride 2 and position 13
      // the result is 14; if the run has only 4 entries, 14 is past its end and the search moves
      // to the next run.
      const std::uint32_t candidate = start + (position - start + stride - 1) / stride * stride;
      if (candidate < start + length_of(run, layout)) return candidate;
    }
    return std::nullopt;
  }
  if (from && *from == 0) return std::nullopt;
  // A from beyond the end is clamped to the last entry, so an outdated position still finds the
  // last change.
  const std::uint64_t p = from ? std::min(*from - 1, total - 1) : total - 1;
  auto position = static_cast<std::uint32_t>(p);
  // The index is unsigned, so it is tested before it is decremented. This visits run 0 and then
  // stops without wrapping.
  for (std::size_t r = run_at(rows, layout, position) + 1; r-- > 0;) {
    const RowRun& run = rows.runs[r];
    const std::uint32_t start = start_of(run, layout);
    // Does not underflow, because build_rows stores no run of length zero.
    const std::uint32_t last = start + length_of(run, layout) - 1;
    if (position > last) position = last;
    if (run.kind == RowKind::kEqual) continue;
    const std::uint32_t stride = change_stride(run, layout);
    // Rounds down to the left entry of a pair: with start 10, position 13 gives 12. Unlike the
    // forward search this stays inside the run, so no end check is needed.
    return start + (position - start) / stride * stride;
  }
  return std::nullopt;
}

std::vector<std::uint32_t> change_buckets(const DiffRows& rows, Layout layout) {
  const std::uint64_t total = layout_count(rows, layout);
  if (total == 0) return {};
  // At most 256 buckets, and one for each entry when there are fewer, so a short result has no
  // buckets without an entry.
  const std::uint64_t n = std::min<std::uint64_t>(total, 256);
  std::vector<std::uint32_t> buckets(n, 0);
  for (const RowRun& run : rows.runs) {
    if (run.kind == RowKind::kEqual) continue;
    const std::uint64_t start = start_of(run, layout);
    const std::uint64_t end = start + length_of(run, layout);
    const std::uint64_t stride = change_stride(run, layout);
    // The stride counts a modified pair once in the unified layout, by its left entry.
    for (std::uint64_t p = start; p < end; p += stride) {
      // Scales the position to a bucket in 64 bits: with 1000 entries and 256 buckets, entry 500
      // falls in bucket 128.
      std::uint32_t& count = buckets[std::min(n * p / total, n - 1)];
      if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
    }
  }
  return buckets;
}

}  // namespace kelvorin::engine
