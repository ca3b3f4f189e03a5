#pragma once
// Every git invocation of the program goes through run_git. A repository's
// configuration can make git start programs of its choosing (external diff
// drivers, pagers, file-system monitors, content filters, hooks, transports
// for missing objects), so each run pins the options that keep git read-only
// and program-free, switches off every configured content filter, and turns
// git's failures into one message for the user. Each run has a time limit.
// Nothing is kept beyond one query: runs from several command threads may
// overlap freely.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "git_process.hpp"
#include "result.hpp"

namespace kelvorin::engine {

inline constexpr char kGitNotFoundMessage[] =
    "git コマンドが見つかりません。git をインストールしてください。";
inline constexpr char kGitStartFailedPrefix[] = "git の実行に失敗しました: ";
inline constexpr char kGitFilterNamesUnreadableMessage[] =
    "git のフィルタ設定名を安全に読み取れません";
inline constexpr char kGitFilterNameUnsafeMessage[] =
    "git のフィルタ設定名を安全に上書きできません";
inline constexpr char kGitFailedMessage[] = "git がエラーを返しました";

// How long one git run may take. A cold `git diff` over a work tree of a
// hundred thousand files, or a patch of hundreds of megabytes, ends well
// within it; a run still going after a minute is waiting on something that
// will not answer (a FIFO in .git, a hung network mount), and the user is
// better served by a message than by a command that never returns.
inline constexpr std::chrono::milliseconds kGitTimeLimit{60'000};

// "git の実行が時間切れになりました（60 秒以内に終わりませんでした）"
std::string git_time_out_message(std::chrono::milliseconds limit);

// What git is started with: the environment the program itself runs in, or a
// made-up one in tests. PATH in it is where git is looked up.
struct GitEnvironment {
  std::vector<std::string> variables;                    // "NAME=value"
  std::chrono::milliseconds time_limit = kGitTimeLimit;  // of each run; tests shorten it

  static GitEnvironment of_this_process();
  // PATH, or the C library's default search path when it is not set.
  std::string search_path() const;
};

// The options that lead every invocation, in order.
const std::vector<std::string>& git_fixed_arguments();

// The child's environment: `inherited` without the variables that would point
// git at another repository or inject configuration, plus the settings that
// keep hooks, transports and optional index writes from happening.
std::vector<std::string> git_child_environment(const std::vector<std::string>& inherited);

// The runs of one query in one repository. git is looked up when the query
// is made and the filters are looked up at its first run; both outcomes,
// failures included, hold for every later run, so a query of several runs
// pays for one lookup. One thread at a time.
class GitQuery {
 public:
  GitQuery(const GitEnvironment& environment, std::string repository);

  // As run_git and ask_git below.
  Result<std::string> run(const std::vector<std::string>& arguments);
  // As run, but standard output as git wrote it: for a path, which is bytes.
  Result<std::string> run_bytes(const std::vector<std::string>& arguments);
  Result<std::optional<std::string>> ask(const std::vector<std::string>& arguments);

 private:
  // Runs the subcommand behind the fixed options and filter switches; the
  // exit status is left to the caller.
  Result<ProcessOutcome> run_guarded(const std::vector<std::string>& arguments);

  std::string repository_;
  std::chrono::milliseconds time_limit_;
  std::optional<std::string> program_;
  std::vector<std::string> child_environment_;
  std::optional<Result<std::vector<std::string>>> overrides_;
};

// Runs `git <fixed options> <filter overrides> <arguments>` in `repository`.
// Returns standard output decoded as UTF-8 (ill-formed bytes replaced), or the
// one message to show.
Result<std::string> run_git(const GitEnvironment& environment, const std::string& repository,
                            const std::vector<std::string>& arguments);

// The same for a yes-or-no question such as `rev-parse --verify --quiet`:
// git exiting with status 1 is its "no", answered as null rather than as a
// failure (fatal errors exit with 128). Every other failure is the message
// run_git would give.
Result<std::optional<std::string>> ask_git(const GitEnvironment& environment,
                                           const std::string& repository,
                                           const std::vector<std::string>& arguments);

}  // namespace kelvorin::engine
