#include "git_runner.hpp"

#include <string_view>
#include <utility>

#include "git_process.hpp"
#include "git_text.hpp"

extern char** environ;

namespace kelvorin::engine {
namespace {

constexpr std::string_view kFilterKeyPattern = "^filter\\..*\\.(clean|smudge|process|required)$";

// What `git rev-parse --local-env-vars` lists: each of these, inherited from
// whoever started the program, would make git read another repository, index
// or object store, or add configuration we did not choose. GIT_CONFIG_COUNT
// is replaced by our own below.
constexpr std::string_view kDroppedVariables[] = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX",
    "GIT_SHALLOW_FILE",
    "GIT_COMMON_DIR",
    // Set by us below.
    "GIT_ALLOW_PROTOCOL",
    "GIT_NO_LAZY_FETCH",
    "GIT_TERMINAL_PROMPT",
    "GIT_OPTIONAL_LOCKS",
};

// Settings the command line cannot carry without changing the fixed argument
// list, given through the environment instead:
// - hooks: `git diff` rewrites the index after a stat refresh, and writing the
//   index runs the post-index-change hook, which a repository can ship in
//   .git/hooks or point core.hooksPath at. Configuration from the environment
//   outranks the repository's.
// - transports: in a partial clone a missing object makes git fetch it from
//   the "promisor" remote, and the repository chooses that remote's URL and
//   core.sshCommand. An empty allow list refuses every transport (and this
//   variable outranks protocol.*.allow); GIT_NO_LAZY_FETCH turns lazy
//   fetching off outright in the gits that know it (2.44, and the security
//   releases of older lines).
// - prompts: nothing may wait on a terminal the user cannot see.
// - the index: a read-only question must not take index.lock to write back
//   refreshed stat data, or the user's own `git add` or `git commit` at that
//   moment fails on the lock. GIT_OPTIONAL_LOCKS covers the commands that
//   honour it; `git diff` against the work tree does not (git 2.39) and
//   refreshes unless diff.autoRefreshIndex is off, which leaves its output
//   as it was (stat-only changes still show nothing).
constexpr std::string_view kAddedVariables[] = {
    "GIT_CONFIG_COUNT=2",           "GIT_CONFIG_KEY_0=core.hooksPath",
    "GIT_CONFIG_VALUE_0=/dev/null", "GIT_CONFIG_KEY_1=diff.autoRefreshIndex",
    "GIT_CONFIG_VALUE_1=false",     "GIT_ALLOW_PROTOCOL=",
    "GIT_NO_LAZY_FETCH=1",          "GIT_TERMINAL_PROMPT=0",
    "GIT_OPTIONAL_LOCKS=0",
};

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool is_dropped(std::string_view entry) {
  std::string_view name = entry.substr(0, entry.find('='));
  if (starts_with(name, "GIT_CONFIG_KEY_") || starts_with(name, "GIT_CONFIG_VALUE_")) return true;
  for (std::string_view dropped : kDroppedVariables) {
    if (name == dropped) return true;
  }
  return false;
}

std::string exit_failure_message(const std::string& err) {
  std::string text = decode_utf8_lossy(err);
  std::string_view trimmed = trim_unicode_white_space(text);
  return trimmed.empty() ? std::string(kGitFailedMessage) : std::string(trimmed);
}

struct Invocation {
  const std::string& program;
  const std::string& repository;
  std::chrono::milliseconds time_limit;

  Result<ProcessOutcome> operator()(std::vector<std::string> arguments,
                                    const std::vector<std::string>& environment) const {
    auto outcome =
        run_process({program, std::move(arguments), repository, environment, time_limit});
    if (!outcome) return error(kGitStartFailedPrefix + outcome.error());
    if (outcome->timed_out) return error(git_time_out_message(time_limit));
    return outcome;
  }
};

// In a UTF-8 locale git's regular expression does not match a byte that is
// not valid UTF-8, so a filter named with one would go unlisted and run. In
// the C locale every byte is a character, and the refusals below see it.
std::vector<std::string> in_c_locale(std::vector<std::string> environment) {
  std::erase_if(environment,
                [](const std::string& entry) { return starts_with(entry, "LC_ALL="); });
  environment.emplace_back("LC_ALL=C");
  return environment;
}

// The "-c name=value" pairs that switch off every configured content filter.
Result<std::vector<std::string>> filter_overrides(const Invocation& git,
                                                  const std::vector<std::string>& environment) {
  std::vector<std::string> arguments = git_fixed_arguments();
  for (std::string_view a : {"config", "--includes", "--null", "--name-only", "--get-regexp"}) {
    arguments.emplace_back(a);
  }
  arguments.emplace_back(kFilterKeyPattern);
  auto found = git(std::move(arguments), in_c_locale(environment));
  if (!found) return error(found.error());
  std::vector<std::string> overrides;
  if (found->exit_code == 1) return overrides;  // no key matched
  if (found->exit_code != 0) return error(exit_failure_message(found->err));
  if (!is_valid_utf8(found->out)) return error(kGitFilterNamesUnreadableMessage);
  std::string_view names = found->out;
  while (!names.empty()) {
    std::size_t end = names.find('\0');
    std::string_view name = names.substr(0, end);
    names.remove_prefix(end == std::string_view::npos ? names.size() : end + 1);
    if (name.empty()) continue;
    // "-c" splits at the first "=", so such a name would set some other key.
    if (name.find('=') != std::string_view::npos) return error(kGitFilterNameUnsafeMessage);
    overrides.emplace_back("-c");
    overrides.push_back(std::string(name) + "=" + (ends_with(name, ".required") ? "false" : ""));
  }
  return overrides;
}

}  // namespace

GitEnvironment GitEnvironment::of_this_process() {
  GitEnvironment out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    out.variables.emplace_back(*entry);
  }
  return out;
}

std::string GitEnvironment::search_path() const {
  for (const auto& entry : variables) {
    if (starts_with(entry, "PATH=")) return entry.substr(5);
  }
  return "/bin:/usr/bin";
}

const std::vector<std::string>& git_fixed_arguments() {
  static const std::vector<std::string> arguments = {
      "--no-pager",     "-c", "core.fsmonitor=false",    "-c", "diff.external=", "-c",
      "core.pager=cat", "-c", "log.showSignature=false",
  };
  return arguments;
}

std::vector<std::string> git_child_environment(const std::vector<std::string>& inherited) {
  std::vector<std::string> out;
  out.reserve(inherited.size() + std::size(kAddedVariables));
  for (const auto& entry : inherited) {
    if (!is_dropped(entry)) out.push_back(entry);
  }
  for (std::string_view added : kAddedVariables) out.emplace_back(added);
  return out;
}

std::string git_time_out_message(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  std::string seconds = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    seconds += '.';
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    seconds += fraction;
  }
  return "git の実行が時間切れになりました（" + seconds + " 秒以内に終わりませんでした）";
}

GitQuery::GitQuery(const GitEnvironment& environment, std::string repository)
    : repository_(std::move(repository)), time_limit_(environment.time_limit) {
  program_ = find_on_search_path("git", environment.search_path());
  if (program_) child_environment_ = git_child_environment(environment.variables);
}

Result<ProcessOutcome> GitQuery::run_guarded(const std::vector<std::string>& arguments) {
  if (!program_) return error(kGitNotFoundMessage);
  const Invocation git{*program_, repository_, time_limit_};
  if (!overrides_) overrides_.emplace(filter_overrides(git, child_environment_));
  if (!*overrides_) return error(overrides_->error());
  const std::vector<std::string>& overrides = **overrides_;
  std::vector<std::string> full = git_fixed_arguments();
  full.reserve(full.size() + overrides.size() + arguments.size());
  full.insert(full.end(), overrides.begin(), overrides.end());
  full.insert(full.end(), arguments.begin(), arguments.end());
  return git(std::move(full), child_environment_);
}

Result<std::string> GitQuery::run(const std::vector<std::string>& arguments) {
  auto outcome = run_guarded(arguments);
  if (!outcome) return error(outcome.error());
  if (outcome->exit_code != 0) return error(exit_failure_message(outcome->err));
  // A patch can be tens of megabytes: well-formed output is passed on in its
  // own storage after a single scan.
  return ensure_utf8(std::move(outcome->out));
}

Result<std::string> GitQuery::run_bytes(const std::vector<std::string>& arguments) {
  auto outcome = run_guarded(arguments);
  if (!outcome) return error(outcome.error());
  if (outcome->exit_code != 0) return error(exit_failure_message(outcome->err));
  return std::move(outcome->out);
}

Result<std::optional<std::string>> GitQuery::ask(const std::vector<std::string>& arguments) {
  auto outcome = run_guarded(arguments);
  if (!outcome) return error(outcome.error());
  if (outcome->exit_code == 1) return std::optional<std::string>();
  if (outcome->exit_code != 0) return error(exit_failure_message(outcome->err));
  return std::optional<std::string>(ensure_utf8(std::move(outcome->out)));
}

Result<std::string> run_git(const GitEnvironment& environment, const std::string& repository,
                            const std::vector<std::string>& arguments) {
  return GitQuery(environment, repository).run(arguments);
}

Result<std::optional<std::string>> ask_git(const GitEnvironment& environment,
                                           const std::string& repository,
                                           const std::vector<std::string>& arguments) {
  return GitQuery(environment, repository).ask(arguments);
}

}  // namespace kelvorin::engine
