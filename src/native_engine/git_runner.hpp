#pragma once
// Every git invocation of the program goes through run_git. A repository's
// configuration can make git start programs of its choosing (external diff
// drivers, pagers, file-system monitors, content filters, hooks, transports
// for missing objects), so each run pins the options that keep git read-only
// and program-free, switches off every configured content filter, and turns
// git's failures into one message for the user. The runner keeps no state:
// runs from several command threads may overlap freely.

#include <string>
#include <vector>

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

// What git is started with: the environment the program itself runs in, or a
// made-up one in tests. PATH in it is where git is looked up.
struct GitEnvironment {
  std::vector<std::string> variables;  // "NAME=value"

  static GitEnvironment of_this_process();
  // PATH, or the C library's default search path when it is not set.
  std::string search_path() const;
};

// The options that lead every invocation, in order.
const std::vector<std::string>& git_fixed_arguments();

// The child's environment: `inherited` without the variables that would point
// git at another repository or inject configuration, plus the settings that
// keep hooks and transports from running.
std::vector<std::string> git_child_environment(const std::vector<std::string>& inherited);

// Runs `git <fixed options> <filter overrides> <arguments>` in `repository`.
// Returns standard output decoded as UTF-8 (ill-formed bytes replaced), or the
// one message to show.
Result<std::string> run_git(const GitEnvironment& environment, const std::string& repository,
                            const std::vector<std::string>& arguments);

}  // namespace kelvorin::engine
