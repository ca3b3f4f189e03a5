#pragma once
// The git rows of the command table: git_open_repository, git_log, git_diff.

#include <functional>
#include <optional>

#include "command_table.hpp"
#include "git_queries.hpp"
#include "git_runner.hpp"

namespace kelvorin::engine {

// Reads a `target` argument: {kind: "unstaged" | "staged" | "working"},
// {kind: "commit", sha}, or {kind: "range", from, to}; null when it does not
// have that shape. Revisions are not checked here.
std::optional<DiffTarget> diff_target_from_json(const Json& value);

Json repository_json(const RepositoryInfo& info);
Json log_json(const std::vector<LogEntry>& entries);

// Where each call finds git; read at every call, so a changed environment
// is seen by the next command.
using GitEnvironmentSource = std::function<GitEnvironment()>;

void register_git_commands(CommandTable& table, GitEnvironmentSource environment);
// With the program's own environment.
void register_git_commands(CommandTable& table);

}  // namespace kelvorin::engine
