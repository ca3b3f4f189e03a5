#pragma once
// Pairing the two walks of a folder comparison by relative path, and the
// rows and skipped entries that come of it. Both walks are in path_less
// order, so pairing is one merge. A walk cut short at its limit cuts the pair
// set at the same path on both sides: a file beyond the cut is left out on
// both sides, never shown as present on one side only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "folder_compare.hpp"
#include "folder_walk.hpp"

namespace kelvorin::engine {

// In the order the list shows them.
enum class FolderStatus : std::uint8_t { kDifferent = 0, kLeftOnly = 1, kRightOnly = 2, kSame = 3 };
const char* folder_status_word(FolderStatus status);

// A remark on a row, as the user reads it (folder_row_note).
enum class FolderNote : std::uint8_t { kNone, kKindsDiffer, kLinkTargetsDiffer };

// One row of a session: a few hundred thousand of them stay in memory as long
// as the tab is open, so a row is its path and fixed-size facts, no other string.
struct FolderRow {
  std::string_view path;  // the relative path's own bytes, in an arena of the result
  FolderStatus status = FolderStatus::kSame;
  bool has_left = false, has_right = false;
  WalkKind left_kind = WalkKind::kFile, right_kind = WalkKind::kFile;
  FolderNote note = FolderNote::kNone;
  std::uint64_t left_size = 0, right_size = 0;
  PairVerdict verdict;  // for two files; links and folders fill only same/bytes_equal
};

// The row's remark ("" when it has none).
std::string folder_row_note(const FolderRow& row);

struct FolderSkipEntry {
  std::string path;
  bool left = true;
  std::string reason;  // "special", "unreadable", "link-loop"
  std::string label;   // the reason as the user reads it
  std::string detail;  // the system's message, when it gave one
};

struct FolderResult {
  std::vector<FolderRow> rows;  // status order, then path_less
  // The walks' paths, which the rows' paths view; shared by copies of the result.
  std::vector<std::shared_ptr<const PathArena>> paths;
  std::vector<FolderSkipEntry> skips;
  std::vector<std::string> left_folders, right_folders;  // folders walked, for watching
  std::uint64_t different = 0, same = 0, left_only = 0, right_only = 0;
  std::string notice;  // what a limit left out, or empty
};

// Decides a pair of files; told the row's path. Runs on several threads at once.
using PairComparer = std::function<PairVerdict(const std::string& path)>;

struct PairingProgress {
  std::function<void(std::uint64_t done, std::uint64_t total)> compared;
};

// `threads` workers decide the file pairs. The walks are taken over: their
// paths move into the rows, and the rest is freed before the pairs are read.
FolderResult pair_walks(WalkOutcome left, WalkOutcome right, const PairComparer& compare,
                        unsigned threads, const CancelToken& cancel, std::size_t limit,
                        const PairingProgress& progress = {});

}  // namespace kelvorin::engine
