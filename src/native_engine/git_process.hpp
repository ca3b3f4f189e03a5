#pragma once
// Starting one program and collecting what it writes. The only place where
// the git integration touches processes, so that its rules (no shell, no
// input, no inherited descriptors, both pipes drained together, a time limit,
// no child left behind) live once.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace kelvorin::engine {

struct ProcessSpec {
  std::string program;                 // absolute path of the executable
  std::vector<std::string> arguments;  // after argv[0], which is `program`
  std::string working_directory;
  std::vector<std::string> environment;  // "NAME=value" entries, the child's whole environment
  // How long the child may run, its output read to the end; zero for no limit.
  std::chrono::milliseconds time_limit{0};
};

struct ProcessOutcome {
  int exit_code = -1;      // -1 when the child ended by a signal
  bool timed_out = false;  // the time limit passed and the child's group was killed
  std::string out;
  std::string err;
};

// Runs the program to its end. Standard input is /dev/null; standard output
// and standard error are read together, so neither pipe can fill up and stall
// the child. The child leads a process group of its own: when the time limit
// passes, the whole group is killed and the child reaped before returning.
// A child never outlives the program: it is killed when the thread that
// started it goes away (the program ending or crashing included), and at a
// normal exit every group still running is killed too. Fails only when the
// child could not be started; the error then holds the system's description
// of why.
Result<ProcessOutcome> run_process(const ProcessSpec& spec);

// Looks `name` up in a colon-separated search path the way a shell would,
// except that empty and relative entries are skipped: they would resolve
// against whatever directory the lookup happens in.
std::optional<std::string> find_on_search_path(std::string_view name, std::string_view search_path);

// The C library's text for an errno value; safe to call from any thread.
std::string system_error_text(int errnum);

}  // namespace kelvorin::engine
