#pragma once
// The shortest edit script between two sequences of line ids (Myers 1986).

#include <cstddef>
#include <cstdint>

#include "cancellation.hpp"

namespace kelvorin::engine {

// Marks which elements of `a` the script deletes (a_changed[i] = 1) and which
// elements of `b` it inserts (b_changed[j] = 1). Both mark arrays must be
// zeroed by the caller. Ids are small integers as interning gives them:
// memory grows with the largest id. Returns false when cancelled; the marks are then
// incomplete.
//
// Searches whose band of diagonals is at least `parallel_band` wide run the
// two directions of each step on two threads; the marks are the same either
// way (tests set the band to 0 to compare).
//
// Elements that occur in one sequence only can never match; they are marked
// at once and the search runs on the rest, which keeps the script as short
// while its cost follows the elements that can match.
//
// The search has a work budget. Past it, each box left is solved exactly from
// its matching pairs (sparse_lcs.hpp) while their count stays within a second
// budget. Only a box beyond both (a few lines repeated thousands of times on
// both sides, in another order) may get a script that is not the shortest:
// it gets two of bounded cost and keeps the shorter, one cut at the longest
// chain of lines found once on each side of the box, one from searches of a
// few hundred steps split at the furthest point they reach.
inline constexpr int kParallelBand = 2048;
inline constexpr std::uint64_t kScaledBudget = ~std::uint64_t{0};
struct SearchBudget {
  // Diagonals the edit-distance search may visit in all.
  std::uint64_t search_work = kScaledBudget;
  // Matching pairs the exact fallback may go through in all.
  std::uint64_t match_pairs = kScaledBudget;
};
bool diff_sequences(const std::uint32_t* a, std::size_t n, const std::uint32_t* b, std::size_t m,
                    std::uint8_t* a_changed, std::uint8_t* b_changed, const CancelToken& cancel,
                    int parallel_band = kParallelBand, const SearchBudget& budget = {});

}  // namespace kelvorin::engine
