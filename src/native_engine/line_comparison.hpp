#pragma once
// The comparison of two texts line by line: keys interned to ids, the
// shortest edit script, then changes grouped. The right side is the old
// sequence, so a deletion is a right-only line and an insertion a left-only
// line; that orientation decides between equally short scripts.

#include <cstdint>
#include <vector>

#include "cancellation.hpp"
#include "result_session.hpp"

namespace kelvorin::engine {

// Marks, per side, the lines that are not part of an unchanged pair.
// Returns false when cancelled.
bool compare_lines(const SideText& left, const SideText& right, bool ignore_whitespace,
                   const CancelToken& cancel, std::vector<std::uint8_t>* left_changed,
                   std::vector<std::uint8_t>* right_changed);

}  // namespace kelvorin::engine
