/*
 * Interns the lines of both texts to ids, searches the ids for the shortest edit script and then
 * slides the marked changes into groups. Both mark vectors are sized here, one byte per line, and
 * are complete only when the result is true.
 */
#include "line_comparison.hpp"

#include "edit_compaction.hpp"
#include "line_interning.hpp"
#include "myers_diff.hpp"

namespace kelvorin::engine {

bool compare_lines(const SideText& left, const SideText& right, bool ignore_whitespace,
                   const CancelToken& cancel, std::vector<std::uint8_t>* left_changed,
                   std::vector<std::uint8_t>* right_changed) {
  InternedLines ids =
      intern_lines(left.view(), left.lines, right.view(), right.lines, ignore_whitespace, cancel,
                   left.text.encoding.encoding, right.text.encoding.encoding);
  if (cancel.requested()) return false;
  const std::size_t nl = ids.left.size(), nr = ids.right.size();
  if (!ids.any_shared) {
    // Nothing can match: every line is changed, whatever the search would do.
    left_changed->assign(nl, 1);
    right_changed->assign(nr, 1);
    return true;
  }
  // Sized before the search, which writes its marks through plain pointers.
  left_changed->assign(nl, 0);
  right_changed->assign(nr, 0);
  // Right goes first as the old sequence; swapping the pairs could pick a different script of
  // equal length.
  if (!diff_sequences(ids.right.data(), nr, ids.left.data(), nl, right_changed->data(),
                      left_changed->data(), cancel)) {
    return false;
  }
  // Deletions first, then insertions, each against the other side's marks.
  slide_changes(ids.right.data(), nr, right_changed->data(), left_changed->data(), nl);
  slide_changes(ids.left.data(), nl, left_changed->data(), right_changed->data(), nr);
  // A cancel during the sliding may leave the grouping unfinished, so it is checked once more.
  return !cancel.requested();
}

}  // namespace kelvorin::engine
