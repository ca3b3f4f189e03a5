#pragma once
// The three read-only questions the page asks about a local repository: what
// it is, its recent commits, and the patch for one of five diff targets. Every
// git run goes through the runner, one GitQuery per question.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git_runner.hpp"
#include "result.hpp"

namespace kelvorin::engine {

struct RepositoryInfo {
  std::string path;                   // top-level folder
  std::optional<std::string> branch;  // null when HEAD is detached or unknown
  std::optional<std::string> head;    // abbreviated commit name; null without commits
};

struct LogEntry {
  std::string sha;
  std::string short_sha;
  std::string subject;
  std::string author;
  std::string date;  // author date, strict ISO 8601
};

// kUntracked: the files git does not track, as the patch that adds them.
enum class DiffKind { kUnstaged, kStaged, kWorking, kCommit, kRange, kUntracked };

struct DiffTarget {
  DiffKind kind = DiffKind::kUnstaged;
  std::string sha;   // kCommit
  std::string from;  // kRange
  std::string to;    // kRange
};

inline constexpr std::uint64_t kDefaultLogLimit = 50;
inline constexpr std::uint64_t kMaxLogLimit = 200;

// The folder must exist and hold its own ".git" entry (folder or file): a
// folder deeper inside a work tree is refused, although git would accept it.
Status check_repository_folder(const std::string& path);

Result<RepositoryInfo> open_repository(const GitEnvironment& environment, const std::string& path);

// 50 when absent, at least 1, at most 200.
std::uint64_t log_limit(std::optional<std::uint64_t> requested);
std::vector<std::string> log_arguments(std::uint64_t limit);
// Records end with U+001E and fields with U+001F; see log_arguments.
std::vector<LogEntry> parse_log(std::string_view output);

// Newest first.
Result<std::vector<LogEntry>> list_commits(const GitEnvironment& environment,
                                           const std::string& path,
                                           std::optional<std::uint64_t> limit);

// The git subcommand and its arguments for `target`; revisions unchecked.
std::vector<std::string> diff_arguments(const DiffTarget& target);

// The unified diff text, after the folder and every revision were checked
// and each revision resolved to the commit it names; git compares those
// commits by their full names.
Result<std::string> diff(const GitEnvironment& environment, const std::string& path,
                         const DiffTarget& target);

}  // namespace kelvorin::engine
