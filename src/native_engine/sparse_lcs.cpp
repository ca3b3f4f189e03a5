#include "sparse_lcs.hpp"

#include <algorithm>
#include <functional>

namespace kelvorin::engine {

SparseLcs::SparseLcs(const std::uint32_t* a, int /*n*/, const std::uint32_t* b, int m,
                     std::uint32_t id_bound)
    : a_(a), b_(b), first_(static_cast<std::size_t>(id_bound) + 1, 0), positions_(m) {
  for (int j = 0; j < m; ++j) ++first_[b[j] + 1];
  for (std::size_t x = 1; x < first_.size(); ++x) first_[x] += first_[x - 1];
  std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
  for (int j = 0; j < m; ++j) positions_[next[b[j]]++] = static_cast<std::uint32_t>(j);
}

const std::uint32_t* SparseLcs::in_box(std::uint32_t id, int b_lo, int b_hi,
                                       const std::uint32_t** end) const {
  const std::uint32_t* begin = positions_.data() + first_[id];
  const std::uint32_t* stop = positions_.data() + first_[id + 1];
  *end = std::lower_bound(begin, stop, static_cast<std::uint32_t>(b_hi));
  return std::lower_bound(begin, *end, static_cast<std::uint32_t>(b_lo));
}

std::uint64_t SparseLcs::pairs(int a_lo, int a_hi, int b_lo, int b_hi, std::uint64_t cap) const {
  std::uint64_t total = 0;
  for (int i = a_lo; i < a_hi && total <= cap; ++i) {
    const std::uint32_t* end;
    const std::uint32_t* p = in_box(a_[i], b_lo, b_hi, &end);
    total += static_cast<std::uint64_t>(end - p);
  }
  return total;
}

bool SparseLcs::solve(int a_lo, int a_hi, int b_lo, int b_hi, std::uint8_t* a_changed,
                      std::uint8_t* b_changed, const CancelToken& cancel) {
  while (a_lo < a_hi && b_lo < b_hi && a_[a_lo] == b_[b_lo]) ++a_lo, ++b_lo;
  while (a_lo < a_hi && b_lo < b_hi && a_[a_hi - 1] == b_[b_hi - 1]) --a_hi, --b_hi;
  if (a_lo == a_hi || b_lo == b_hi) {
    for (int i = a_lo; i < a_hi; ++i) a_changed[i] = 1;
    for (int j = b_lo; j < b_hi; ++j) b_changed[j] = 1;
    return true;
  }
  if (a_hi - a_lo == 1) {
    const std::uint32_t* end;
    const std::uint32_t* p = in_box(a_[a_lo], b_lo, b_hi, &end);
    for (int j = b_lo; j < b_hi; ++j) b_changed[j] = 1;
    if (p != end) {
      b_changed[*p] = 0;
    } else {
      a_changed[a_lo] = 1;
    }
    return true;
  }
  if (cancel.requested()) return false;

  const int mid = a_lo + (a_hi - a_lo) / 2;
  const int width = b_hi - b_lo;
  // Forward over a[a_lo, mid): ends[k] is the smallest end in b of a common
  // subsequence of length k + 1. A line's positions are taken from the last,
  // so that one line never extends a subsequence it has just extended.
  std::vector<int>& ends = scratch_;
  ends.clear();
  for (int i = a_lo; i < mid; ++i) {
    const std::uint32_t* end;
    const std::uint32_t* p = in_box(a_[i], b_lo, b_hi, &end);
    while (end != p) {
      const int at = static_cast<int>(*--end);
      const auto k =
          static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
      if (k == ends.size()) {
        ends.push_back(at + 1);
      } else if (ends[k] > at + 1) {
        ends[k] = at + 1;
      }
    }
    if ((i & 1023) == 0 && cancel.requested()) return false;
  }
  // forward_[j]: the longest common subsequence of a[a_lo, mid) and b[b_lo, b_lo + j).
  forward_.assign(static_cast<std::size_t>(width) + 1, 0);
  for (std::size_t j = 0, k = 0; j <= static_cast<std::size_t>(width); ++j) {
    while (k < ends.size() && ends[k] <= b_lo + static_cast<int>(j)) ++k;
    forward_[j] = static_cast<int>(k);
  }
  // Backward over a[mid, a_hi): starts[k] is the largest start in b of a
  // common subsequence of length k + 1, so the list falls.
  std::vector<int>& starts = scratch_;
  starts.clear();
  for (int i = a_hi - 1; i >= mid; --i) {
    const std::uint32_t* end;
    const std::uint32_t* p = in_box(a_[i], b_lo, b_hi, &end);
    for (; p != end; ++p) {
      const int at = static_cast<int>(*p);
      const auto k = static_cast<std::size_t>(
          std::lower_bound(starts.begin(), starts.end(), at, std::greater<int>()) - starts.begin());
      if (k == starts.size()) {
        starts.push_back(at);
      } else if (starts[k] < at) {
        starts[k] = at;
      }
    }
    if ((i & 1023) == 0 && cancel.requested()) return false;
  }
  // The split where the two halves together are longest; of equals, the last.
  int best = 0, best_length = -1;
  for (std::size_t j = static_cast<std::size_t>(width) + 1, k = 0; j-- > 0;) {
    while (k < starts.size() && starts[k] >= b_lo + static_cast<int>(j)) ++k;
    const int length = forward_[j] + static_cast<int>(k);
    if (length > best_length) best_length = length, best = static_cast<int>(j);
  }
  return solve(a_lo, mid, b_lo, b_lo + best, a_changed, b_changed, cancel) &&
         solve(mid, a_hi, b_lo + best, b_hi, a_changed, b_changed, cancel);
}

}  // namespace kelvorin::engine
