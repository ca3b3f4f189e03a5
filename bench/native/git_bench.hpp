#pragma once
// The git benchmark, run by engine_bench after the line-diff pairs (or alone
// with --git).

namespace kelvorin::engine {

// Prints one line per patch; 0 when every run succeeded.
int run_git_bench();

}  // namespace kelvorin::engine
