#pragma once
// The files git does not track yet, as the patch that would add them: each one
// a new file whose lines are all added, so the git changes view lists them
// beside the other changes. Read from the repository's own folder only; a
// link is shown as git shows it (its target as the content), never followed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace kelvorin::engine {

struct UntrackedLimits {
  std::uint64_t files = 2000;
  std::uint64_t file_bytes = 8ull << 20;
  std::uint64_t total_bytes = 32ull << 20;
};

// The patch of `paths` (as `git ls-files --others -z` names them, relative to
// `repository`). Past a limit a file is listed with the reason instead of
// its lines; the patch stays one the view can read.
std::string untracked_patch(const std::string& repository, const std::vector<std::string>& paths,
                            const UntrackedLimits& limits = {});

// The names `git -c core.quotePath=true ls-files` writes, one per line: a
// name with any byte outside printable ASCII comes quoted with C escapes, so
// its bytes arrive whole whatever they are.
std::vector<std::string> read_listed_paths(std::string_view listing);

}  // namespace kelvorin::engine
