#include "edit_compaction.hpp"

namespace kelvorin::engine {

void slide_changes(const std::uint32_t* ids, std::size_t n, std::uint8_t* changed,
                   const std::uint8_t* other_changed, std::size_t other_n) {
  // `j` follows the other side: it is the index of the unchanged element that
  // is paired with the element just after the current run (other_n at the end).
  std::size_t i = 0;
  std::size_t j = 0;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  for (;;) {
    // Skip unchanged elements, keeping j on their partners.
    while (i < n && !changed[i]) {
      while (j < other_n && other_changed[j]) ++j;
      ++i, ++j;
    }
    if (i == n) return;
    std::size_t start = i;
    while (i < n && changed[i]) ++i;
    while (j < other_n && other_changed[j]) ++j;
    std::size_t end = i;  // the run is [start, end); j is paired with `end`
    std::size_t touching_end = kNone;
    std::size_t length;
    do {
      length = end - start;
      // Up: the last changed element equals the unchanged one before the run,
      // so the two can trade places; the run may then meet an earlier run.
      while (start > 0 && ids[start - 1] == ids[end - 1]) {
        changed[--start] = 1;
        changed[--end] = 0;
        while (start > 0 && changed[start - 1]) --start;
        do --j;
        while (j > 0 && other_changed[j]);
      }
      // The highest place is remembered when the other side changes there.
      touching_end = j > 0 && other_changed[j - 1] ? end : kNone;
      // Down, merging with later runs; passing changed elements of the other
      // side means the run now touches them.
      while (end < n && ids[start] == ids[end]) {
        changed[start++] = 0;
        changed[end++] = 1;
        while (end < n && changed[end]) ++end;
        ++j;
        while (j < other_n && other_changed[j]) {
          ++j;
          touching_end = end;
        }
      }
    } while (length != end - start);
    // Back up to the lowest place that touches a change of the other side.
    while (touching_end != kNone && end > touching_end) {
      changed[--start] = 1;
      changed[--end] = 0;
      do --j;
      while (j > 0 && other_changed[j]);
    }
    i = end;
  }
}

}  // namespace kelvorin::engine
