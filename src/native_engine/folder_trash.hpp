#pragma once
// Moving an entry to the desktop trash through GIO, and bringing it back.
// g_file_trash does not say where the entry went, so the trash folders that
// can hold it are listed before and after, and the new record whose original
// path is the entry's is the one kept: that is what undo restores from.

#include <string>

#include "result.hpp"

namespace kelvorin::engine {

struct TrashedEntry {
  std::string original;  // the absolute path it had
  std::string file;      // where it lies in the trash now
  std::string info;      // its .trashinfo record
};

// `path` is absolute and its folders were checked by the caller.
Result<TrashedEntry> move_to_trash(const std::string& path);

// Puts the entry back as `name` in the folder open as `folder_fd`, never
// over an entry that took its place, and drops the trash's record of it.
Status restore_from_trash(const TrashedEntry& entry, int folder_fd, const std::string& name);

}  // namespace kelvorin::engine
