#pragma once
// Moves runs of changes within a shortest edit script so that related changes
// sit together, without changing how many lines are changed.

#include <cstddef>
#include <cstdint>

namespace kelvorin::engine {

// `changed` marks the changed elements of `ids` (n of them); `other_changed`
// those of the other sequence (other_n).
// Each run of changes is slid up as far as equal lines allow, then down as far
// as they allow, merging with the runs it meets; it finally rests at the
// lowest place where it touches a change of the other side, or at the lowest
// place of all when it touches none. Unchanged elements stay paired in order
// with equal elements of the other side.
void slide_changes(const std::uint32_t* ids, std::size_t n, std::uint8_t* changed,
                   const std::uint8_t* other_changed, std::size_t other_n);

}  // namespace kelvorin::engine
