#pragma once
// An exact longest common subsequence computed from the matching pairs alone
// (Hunt and Szymanski), for the inputs where a search by edit distance is too
// slow: lines that both sides share but in another order. Its time follows the
// number of matching pairs, not the number of edits. Each box is split in half
// along `a` at the point where the best forward and backward lengths meet
// (Hirschberg), so memory stays linear in the input.

#include <cstdint>
#include <vector>

#include "cancellation.hpp"

namespace kelvorin::engine {

class SparseLcs {
 public:
  // `id_bound` is above every id of `a` and `b`.
  SparseLcs(const std::uint32_t* a, int n, const std::uint32_t* b, int m, std::uint32_t id_bound);

  // The matching pairs of a[a_lo, a_hi) x b[b_lo, b_hi), counted up to `cap`
  // (a result above `cap` means "more than cap").
  std::uint64_t pairs(int a_lo, int a_hi, int b_lo, int b_hi, std::uint64_t cap) const;

  // Marks a[i] deleted and b[j] inserted for every element outside one longest
  // common subsequence of the box. Returns false when cancelled.
  bool solve(int a_lo, int a_hi, int b_lo, int b_hi, std::uint8_t* a_changed,
             std::uint8_t* b_changed, const CancelToken& cancel);

 private:
  // Positions of id x in b, ascending: positions_[first_[x], first_[x + 1]).
  const std::uint32_t* in_box(std::uint32_t id, int b_lo, int b_hi,
                              const std::uint32_t** end) const;

  const std::uint32_t* a_;
  const std::uint32_t* b_;
  std::vector<std::uint32_t> first_;
  std::vector<std::uint32_t> positions_;
  // Scratch reused between splits: lengths per end in b, and thresholds.
  std::vector<int> forward_;
  std::vector<int> scratch_;
};

}  // namespace kelvorin::engine
