#pragma once
// The shortest edit script between two sequences of line ids (Myers 1986).

#include <cstddef>
#include <cstdint>

#include "cancellation.hpp"

namespace kelvorin::engine {

// Marks which elements of `a` the script deletes (a_changed[i] = 1) and which
// elements of `b` it inserts (b_changed[j] = 1). Both mark arrays must be
// zeroed by the caller. Returns false when cancelled; the marks are then
// incomplete.
//
// Searches whose band of diagonals is at least `parallel_band` wide run the
// two directions of each step on two threads; the marks are the same either
// way (tests set the band to 0 to compare).
inline constexpr int kParallelBand = 2048;
bool diff_sequences(const std::uint32_t* a, std::size_t n, const std::uint32_t* b, std::size_t m,
                    std::uint8_t* a_changed, std::uint8_t* b_changed, const CancelToken& cancel,
                    int parallel_band = kParallelBand);

}  // namespace kelvorin::engine
