#pragma once
// The one way the program puts a whole file on disk: the bytes go to a new
// file beside the target (same folder, so the rename cannot cross file
// systems), are synced, and the new file is renamed over the target, then the
// folder is synced. A reader sees the old file or the whole new one; a failure
// at any step leaves the target as it was and nothing beside it.
//
// Failures come back as the step and the system's error number; each caller
// says in its own words what could not be saved.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::engine {

enum class AtomicStep {
  kOpenFolder,  // the target's folder
  kCreate,      // the new file beside the target
  kReadSource,  // copying: reading the file being copied
  kWrite,
  kSync,
  kSetMode,
  kSetTime,
  kRename,
};

struct AtomicFailure {
  AtomicStep step;
  int os_error;  // errno
  std::string os_message() const;
};

// Empty on success.
using AtomicOutcome = std::optional<AtomicFailure>;

struct AtomicOptions {
  // The permissions of the new file. When unset: those of the file being
  // replaced, or for a new file 0666 less the process's umask.
  std::optional<mode_t> mode;
  // The modification (and access) time of the new file; unset keeps "now".
  std::optional<struct timespec> modified;
  // When false, a target that exists (even one that appeared meanwhile) is
  // not replaced: the rename fails with EEXIST.
  bool replace = true;
};

// Writes `bytes` as `name` inside the folder open as `folder_fd`. `name` is a
// single path component; the folder is never left by it.
AtomicOutcome write_file_atomically_at(int folder_fd, const std::string& name,
                                       std::string_view bytes, const AtomicOptions& options = {});

// The same for a path: its folder is opened, then as above.
AtomicOutcome write_file_atomically(const std::string& path, std::string_view bytes,
                                    const AtomicOptions& options = {});

// Copies the open file `source_fd` (read from its start) as `name` inside
// `folder_fd`. Unless the options say otherwise the copy keeps the source's
// permissions and modification time.
AtomicOutcome copy_file_atomically_at(int source_fd, int folder_fd, const std::string& name,
                                      AtomicOptions options = {});

}  // namespace kelvorin::engine
