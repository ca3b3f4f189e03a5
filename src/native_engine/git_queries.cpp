#include "git_queries.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "git_revision.hpp"
#include "git_text.hpp"
#include "git_untracked.hpp"

namespace kelvorin::engine {
namespace {

constexpr char kUnitSeparator = '\x1F';
constexpr char kRecordSeparator = '\x1E';

// Plain text whatever the repository or the user configured. The name
// prefixes are pinned too: the patch reader strips "a/" and "b/", and
// diff.noPrefix or diff.mnemonicPrefix would otherwise leave a file named
// "i/x" or take a real "a/" folder off a name.
const std::vector<std::string>& diff_options() {
  static const std::vector<std::string> options = {
      "--no-ext-diff",     "--no-textconv",   "--no-color",      "--ignore-submodules=dirty",
      "--submodule=short", "--src-prefix=a/", "--dst-prefix=b/",
  };
  return options;
}

std::vector<std::string> with_diff_options(std::vector<std::string> head,
                                           std::initializer_list<std::string> tail = {}) {
  head.insert(head.end(), diff_options().begin(), diff_options().end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// A rev-parse answer, or null when it failed or said nothing.
std::optional<std::string> rev_parse(GitQuery& git, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "rev-parse");
  auto out = git.run(arguments);
  if (!out) return std::nullopt;
  std::string_view trimmed = trim_unicode_white_space(*out);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Status check_repository_folder(const std::string& path) {
  // A NUL would cut the path short at the system call and name another folder.
  if (path.empty() || path.find('\0') != std::string::npos || !is_folder(path)) {
    return error("フォルダが見つかりません");
  }
  struct stat st {};
  const std::string dot_git = path + (path.back() == '/' ? ".git" : "/.git");
  if (::stat(dot_git.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
    return error("このフォルダは git リポジトリではありません（.git が見つかりません）");
  }
  return ok_status();
}

Result<RepositoryInfo> open_repository(const GitEnvironment& environment, const std::string& path) {
  if (Status folder = check_repository_folder(path); !folder) return error(folder.error());
  // Unlike the two questions after it, this one must succeed: its failure is
  // the reason the repository cannot be opened.
  GitQuery git(environment, path);
  // The folder's name is bytes: it is passed on unchanged, never decoded.
  auto top = git.run_bytes({"rev-parse", "--show-toplevel"});
  if (!top) return error(top.error());
  RepositoryInfo info;
  // Only the line break git ends its answer with goes: a folder's name may
  // itself end in a space, an ideographic space or a line break.
  std::string_view top_level = *top;
  if (!top_level.empty() && top_level.back() == '\n') top_level.remove_suffix(1);
  info.path = top_level.empty() ? path : std::string(top_level);
  info.branch = rev_parse(git, {"--abbrev-ref", "HEAD"});
  if (info.branch == "HEAD") info.branch.reset();  // detached
  info.head = rev_parse(git, {"--short", "HEAD"});
  return info;
}

std::uint64_t log_limit(std::optional<std::uint64_t> requested) {
  if (!requested) return kDefaultLogLimit;
  return std::clamp<std::uint64_t>(*requested, 1, kMaxLogLimit);
}

std::vector<std::string> log_arguments(std::uint64_t limit) {
  std::string format = "--pretty=format:";
  for (std::string_view placeholder : {"%H", "%h", "%s", "%an"}) {
    format.append(placeholder);
    format.push_back(kUnitSeparator);
  }
  format.append("%aI");
  format.push_back(kRecordSeparator);
  std::string count = "-";
  count += std::to_string(limit);
  return {"log", count, "--no-color", format};
}

std::vector<LogEntry> parse_log(std::string_view output) {
  std::vector<LogEntry> entries;
  while (!output.empty()) {
    std::size_t end = output.find(kRecordSeparator);
    // Trimming drops the line break git writes between records.
    std::string_view record = trim_unicode_white_space(output.substr(0, end));
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (record.empty()) continue;
    std::string_view fields[5];
    std::size_t count = 0;
    while (count < 4) {
      std::size_t cut = record.find(kUnitSeparator);
      if (cut == std::string_view::npos) break;
      fields[count++] = record.substr(0, cut);
      record.remove_prefix(cut + 1);
    }
    if (count < 4) continue;  // fewer than five fields
    fields[4] = record;       // the date keeps any further separators
    entries.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                       std::string(fields[3]), std::string(fields[4])});
  }
  return entries;
}

Result<std::vector<LogEntry>> list_commits(const GitEnvironment& environment,
                                           const std::string& path,
                                           std::optional<std::uint64_t> limit) {
  if (Status folder = check_repository_folder(path); !folder) return error(folder.error());
  auto out = run_git(environment, path, log_arguments(log_limit(limit)));
  if (!out) return error(out.error());
  return parse_log(*out);
}

std::vector<std::string> diff_arguments(const DiffTarget& target) {
  switch (target.kind) {
    case DiffKind::kUnstaged:
      return with_diff_options({"diff"});
    case DiffKind::kStaged:
      return with_diff_options({"diff", "--staged"});
    case DiffKind::kWorking:
      return with_diff_options({"diff", "HEAD"});
    case DiffKind::kCommit:
      // A merge commit would come as a combined diff, which no unified-diff
      // reader takes: what it brought to its first parent is a plain patch.
      return with_diff_options({"show", "--format=", "--patch", "--diff-merges=first-parent"},
                               {target.sha});
    case DiffKind::kRange:
      return with_diff_options({"diff"}, {target.from, target.to});
    case DiffKind::kUntracked:
      return {"-c", "core.quotePath=true", "ls-files", "--others", "--exclude-standard"};
  }
  return {};
}

Result<std::string> diff(const GitEnvironment& environment, const std::string& path,
                         const DiffTarget& target) {
  if (Status folder = check_repository_folder(path); !folder) return error(folder.error());
  DiffTarget resolved = target;
  std::vector<std::string*> revisions;
  if (target.kind == DiffKind::kCommit) revisions = {&resolved.sha};
  if (target.kind == DiffKind::kRange) revisions = {&resolved.from, &resolved.to};
  // Every revision is checked before the first git run, so a refused one
  // never runs git at all.
  for (const std::string* revision : revisions) {
    if (Status valid = validate_revision(*revision); !valid) return error(valid.error());
  }
  GitQuery git(environment, path);
  // `git show` of a tree lists its entries rather than a patch, so a commit
  // target stays a commit; the ends of a range may be trees, as in git diff.
  for (std::string* revision : revisions) {
    auto resolved_id = target.kind == DiffKind::kRange ? resolve_tree_ish(git, *revision)
                                                       : resolve_commit(git, *revision);
    if (!resolved_id) return error(resolved_id.error());
    *revision = std::move(*resolved_id);
  }
  auto out = git.run(diff_arguments(resolved));
  if (!out || target.kind != DiffKind::kUntracked) return out;
  return untracked_patch(path, read_listed_paths(*out));
}

}  // namespace kelvorin::engine
