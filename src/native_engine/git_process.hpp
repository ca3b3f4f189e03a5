#pragma once
// Starting one program and collecting what it writes. The only place where
// the git integration touches processes, so that its rules (no shell, no
// input, no inherited descriptors, both pipes drained together) live once.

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
};

struct ProcessOutcome {
  int exit_code = -1;  // -1 when the child ended by a signal
  std::string out;
  std::string err;
};

// Runs the program to its end. Standard input is /dev/null; standard output
// and standard error are read together, so neither pipe can fill up and stall
// the child. Fails only when the child could not be started; the error then
// holds the system's description of why.
Result<ProcessOutcome> run_process(const ProcessSpec& spec);

// Looks `name` up in a colon-separated search path the way a shell would,
// except that empty and relative entries are skipped: they would resolve
// against whatever directory the lookup happens in.
std::optional<std::string> find_on_search_path(std::string_view name, std::string_view search_path);

// The C library's text for an errno value; safe to call from any thread.
std::string system_error_text(int errnum);

}  // namespace kelvorin::engine
