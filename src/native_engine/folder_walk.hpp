#pragma once
// Walking one chosen folder. Every step is taken relative to a descriptor of
// the folder above it (openat/fstatat), with links never followed unless the
// user asked for it, so a name such as ".." or a link planted in the tree
// cannot lead the walk outside the folder that was chosen. Entries come out in
// one fixed order (see path_less), the same for both sides, so that a walk cut
// short at its limit still pairs correctly with the other side.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cancellation.hpp"
#include "result.hpp"

namespace kelvorin::engine {

enum class WalkKind : std::uint8_t {
  kFile,
  kFolder,
  kLink,        // listed as a link: its target is compared as a path
  kSpecial,     // FIFO, socket or device: never opened
  kUnreadable,  // the system refused to tell or to list it
  kLinkLoop,    // a followed link that leads back into a folder above it
};

// The paths of one walk, one after another in blocks that never move, so a
// view of one stays valid for as long as the arena lives. The rows made from a
// walk share its arena: a path costs its own bytes, not a string apiece.
class PathArena {
 public:
  std::string_view add(std::string_view path);

 private:
  static constexpr std::size_t kBlock = 256 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlock;  // of the last block; none is open at first
};

struct WalkEntry {
  std::string_view path;  // in the walk's arena: relative, "/"-separated, the name's own bytes
  WalkKind kind = WalkKind::kFile;
  std::uint64_t size = 0;
  bool empty = false;  // a folder with nothing in it
  // A link's target, or the system's message for an unreadable entry; in the arena too.
  std::string_view detail;
};

struct WalkOptions {
  // Entries listed at most; the walk stops at the next one and says so.
  std::size_t max_entries = 1'000'000;
  bool follow_links = false;
};

struct WalkOutcome {
  // In path_less order. A deque grows without moving what it holds, so a
  // large walk never needs twice its size while it grows.
  std::deque<WalkEntry> entries;
  std::shared_ptr<PathArena> paths = std::make_shared<PathArena>();
  bool truncated = false;  // stopped at max_entries
};

// Component by component, bytes compared as unsigned: "a/x" comes before
// "a-b" because "a" does. This is the order of a walk that visits each
// folder's names in byte order, depth first.
bool path_less(std::string_view a, std::string_view b);

// Walks the folder open at `root_fd` (which stays owned by the caller).
// `listed` is told the number of entries so far, now and then. Fails only when
// the folder itself cannot be listed; a cancelled walk returns what it had.
Result<WalkOutcome> walk_folder(int root_fd, const WalkOptions& options, const CancelToken& cancel,
                                const std::function<void(std::size_t)>& listed = {});

// Opens a regular file below `root_fd` for reading. Without `follow_links` no
// component may be a link and the path may not climb out of the folder.
// Returns the descriptor, or -1 with errno set.
int open_below(int root_fd, const std::string& path, bool follow_links);

// A path's bytes as the page shows them: valid UTF-8 stays, every other byte
// becomes "\xNN", so two names that differ in bytes never look the same.
std::string display_path(std::string_view bytes);

}  // namespace kelvorin::engine
