// The runner's protocol, checked with stand-in `git` scripts that record what
// they were given and answer as told. Real git is exercised in
// git_commands_test.cpp.

#include "git_runner.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "git_process.hpp"
#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;
using test::write_file;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::string_literals;

// Gives each test its own directory tree, as gtest builds a new fixture per test. Members are
// initialised in declaration order, so temp must stay above root, and root above bin and repo.
struct GitRunnerTest : ::testing::Test {
  test::TempDir temp{"kelvorin-git-runner"};
  fs::path root = temp.path();
  fs::path bin = root / "bin";    // holds the stand-in git
  fs::path repo = root / "repo";  // working directory of the runs

  void SetUp() override {
    fs::create_directories(bin);
    fs::create_directories(repo);
  }

  GitEnvironment environment(const std::string& path) const {
    return GitEnvironment{{"PATH=" + path, "LC_ALL=C"}};
  }
  GitEnvironment environment() const { return environment(bin.string()); }

  // A git that logs each call (arguments NUL-separated, one line per call),
  // answers the filter lookup from config.out with exit code `config_exit`,
  // and any other call with main.err, main.out and `main_exit`.
  void fake_git(int config_exit, const std::string& config_out, int main_exit,
                const std::string& main_out, const std::string& main_err) {
    // The answers go into files instead of the script text, so NUL bytes, quotes and invalid UTF-8
    // reach the runner without any shell quoting.
    write_file(root / "config.out", config_out);
    write_file(root / "main.out", main_out);
    write_file(root / "main.err", main_err);
    const std::string r = root.string();
    write_file(bin / "git",
               "#!/bin/sh\n"
               "printf '%s\\0' \"$@\" >> " +
                   r + "/calls; echo >> " + r +
                   "/calls\n"
                   "case \"$*\" in *--get-regexp*)\n"
                   "  /bin/cat " +
                   r + "/config.out; exit " + std::to_string(config_exit) +
                   ";;\n"
                   "esac\n"
                   "/bin/cat " +
                   r + "/main.err >&2; /bin/cat " + r +
                   "/main.out\n"
                   "exit " +
                   std::to_string(main_exit) + "\n",
               true);
  }

  // One entry per call, in the order the calls were made. The script appends, and fake_git does
  // not clear the log, so a test that calls it repeatedly and counts calls must delete the file
  // first.
  std::vector<std::vector<std::string>> calls() const {
    return test::read_call_log(root / "calls");
  }

  Result<std::string> run(const std::vector<std::string>& args) {
    return run_git(environment(), repo.string(), args);
  }
};

// Takes `a` by value so that the shared constants below can be passed as the first part without
// being changed.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Options expected ahead of the subcommand in both the lookup and the command. They are spelled
// out here rather than taken from git_fixed_arguments(), so that a change there shows up as a
// failing comparison.
const std::vector<std::string> kFixed = {
    "--no-pager",     "-c", "core.fsmonitor=false",   "-c", "diff.external=", "-c",
    "core.pager=cat", "-c", "log.showSignature=false"};
// The lookup that comes before the command. With --null each key name ends in a NUL byte, and
// --name-only leaves the values out, which is the format the tests feed back through config_out.
const std::vector<std::string> kDiscovery = {
    "config",      "--includes",   "--null",
    "--name-only", "--get-regexp", "^filter\\..*\\.(clean|smudge|process|required)$"};

TEST_F(GitRunnerTest, FoundFiltersAreSwitchedOffAfterTheFixedOptions) {
  // The s suffix keeps the embedded NULs; a plain literal converted to std::string would stop
  // after filter.lfs.clean.
  fake_git(0, "filter.lfs.clean\0filter.lfs.required\0filter.Big.process\0"s, 0, "ok", "");
  auto out = run({"diff", "HEAD"});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, "ok");
  EXPECT_EQ(git_fixed_arguments(), kFixed);
  // Keys that name a command are overridden with an empty value, but `required` becomes false: git
  // treats a required filter that has no command as an error. The overrides follow the order of
  // the lookup's answer and stand before `diff`, since git reads -c only ahead of the subcommand.
  EXPECT_THAT(calls(), ElementsAre(concat(kFixed, kDiscovery),
                                   concat(kFixed, {"-c", "filter.lfs.clean=", "-c",
                                                   "filter.lfs.required=false", "-c",
                                                   "filter.Big.process=", "diff", "HEAD"})));
}

TEST_F(GitRunnerTest, NoMatchingKeyMeansNoFilters) {
  // git config exits with 1 when no key matches, so this status with no output is an ordinary
  // answer and the command still has to run.
  fake_git(1, "", 0, "", "");
  ASSERT_TRUE(run({"log"}).ok());
  EXPECT_THAT(calls(), ElementsAre(concat(kFixed, kDiscovery), concat(kFixed, {"log"})));
}

TEST_F(GitRunnerTest, AFailedOrUnsafeFilterLookupStopsTheRunBeforeTheCommand) {
  struct Case {
    int config_exit;
    std::string config_out;
    std::string message;
  };
  // git splits a -c argument at the first '='. An override for filter.a=b.clean would therefore
  // set filter.a to "b.clean=" and leave the real filter on. One such name refuses the whole run,
  // even when a usable name comes before it.
  const Case cases[] = {
      {2, "", "git がエラーを返しました"},
      {0, "filter.a=b.clean\0"s, "git のフィルタ設定名を安全に上書きできません"},
      {0, "filter.ok.clean\0filter.x=y.smudge\0"s, "git のフィルタ設定名を安全に上書きできません"},
      {0, "filter.\xFF.clean\0"s, "git のフィルタ設定名を安全に読み取れません"},
  };
  for (const auto& c : cases) {
    // The log is appended to, so without this removal the count below would grow with each case.
    fs::remove(root / "calls");
    fake_git(c.config_exit, c.config_out, 0, "never", "");
    auto out = run({"log"});
    ASSERT_FALSE(out.ok()) << c.message;
    EXPECT_EQ(out.error(), c.message);
    // One logged call means the lookup ran and the command was not started after it.
    EXPECT_EQ(calls().size(), 1u) << c.message;
  }
}

TEST_F(GitRunnerTest, ExitFailuresReportTrimmedStandardErrorOrTheGeneralMessage) {
  struct Case {
    int exit_code;
    std::string err;
    std::string message;
  };
  // Trimming covers U+3000 (E3 80 80) as well as ASCII white space, and text that is empty
  // afterwards falls back to the general message. Line breaks inside the text stay, as in the case
  // with two lines.
  const Case cases[] = {
      {3, "", "git がエラーを返しました"},
      {1, " \n\t\xE3\x80\x80", "git がエラーを返しました"},
      {128, "\nfatal: bad revision 'nope'\n\n", "fatal: bad revision 'nope'"},
      {128, "error: one\nfatal: two\n", "error: one\nfatal: two"},
      {1, "bad \xFF byte\n", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) {
    // Standard output is filled here to show that it does not leak into the error when the exit
    // code is not zero.
    fake_git(1, "", c.exit_code, "partial output", c.err);
    auto out = run({"log"});
    ASSERT_FALSE(out.ok()) << c.message;
    EXPECT_EQ(out.error(), c.message);
  }
}

TEST_F(GitRunnerTest, OutputIsDecodedWithReplacement) {
  // C3 opens a two-byte sequence, but 28 is no continuation byte. Just C3 is replaced and the '('
  // after it survives, while the valid three bytes E6 97 A5 pass through unchanged.
  fake_git(1, "", 0, "ok \xC3\x28 \xE6\x97\xA5", "");
  auto out = run({"log"});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, "ok \xEF\xBF\xBD( \xE6\x97\xA5");
}

TEST_F(GitRunnerTest, GitIsLookedUpOnlyInAbsoluteSearchPathEntries) {
  fs::create_directories(root / "empty");
  fs::create_directories(root / "dir" / "git");  // a folder named git
  fs::create_directories(root / "plain");
  write_file(root / "plain" / "git", "#!/bin/sh\nexit 0\n");  // not executable
  fs::create_directories(repo / "local");
  write_file(repo / "local" / "git", "#!/bin/sh\nexit 0\n", true);
  fake_git(1, "", 0, "found", "");
  const std::string e = (root / "empty").string();
  struct Case {
    std::string path;
    bool found;
  };
  // A directory called git and a file without the execute bit do not count as matches. An empty
  // entry, as between the two colons, is skipped and the search goes on to bin.
  const Case cases[] = {
      {"", false},
      {e, false},
      {(root / "dir").string() + ":" + (root / "plain").string(), false},
      // Relative entries would find the repository's own "git".
      {"local:./local::.", false},
      {e + "::" + bin.string(), true},
      {bin.string() + "/", true},
  };
  const fs::path started_in = fs::current_path();
  // The relative entries resolve against the test's own working directory. From here local/git
  // exists and is executable, so a lookup that honoured such entries would find it.
  fs::current_path(repo);
  for (const auto& c : cases) {
    auto out = run_git(environment(c.path), repo.string(), {"log"});
    if (c.found) {
      ASSERT_TRUE(out.ok()) << c.path << ": " << out.error();
      EXPECT_EQ(*out, "found");
    } else {
      ASSERT_FALSE(out.ok()) << c.path;
      EXPECT_EQ(out.error(), "git コマンドが見つかりません。git をインストールしてください。");
    }
  }
  fs::current_path(started_in);
}

TEST_F(GitRunnerTest, AGitThatCannotBeStartedIsReportedWithTheSystemsReason) {
  // The file is executable but has no #! line and no binary format, so exec fails with ENOEXEC. A
  // shell would fall back to running it as a script; the expected error shows that the runner does
  // not.
  write_file(bin / "git", "neither a script nor a program\n", true);
  auto out = run({"log"});
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "git の実行に失敗しました: " + system_error_text(ENOEXEC));
}

TEST_F(GitRunnerTest, TheChildGetsNoInputTheRepositoryFolderAndACleanedEnvironment) {
  // The first three lines report standard input, working directory and open descriptors, and the
  // environment follows. The checks below index the lines by position, so the order of these
  // echoes matters.
  write_file(bin / "git",
             "#!/bin/sh\n"
             "case \"$*\" in *--get-regexp*) exit 1;; esac\n"
             "echo \"stdin=$(/bin/readlink /proc/self/fd/0)\"\n"
             "echo \"cwd=$(/bin/pwd)\"\n"
             "echo \"fds=$(/bin/ls /proc/$$/fd | /usr/bin/tr '\\n' ' ')\"\n"
             "/usr/bin/env\n",
             true);
  // A descriptor the host left inheritable must not reach git.
  int opened = ::open("/dev/null", O_RDONLY);
  // F_DUPFD returns the lowest free descriptor from 50 up, with close-on-exec cleared, so a plain
  // exec would pass it on. The high number keeps it apart from descriptors the shell opens for
  // itself.
  int leaked = ::fcntl(opened, F_DUPFD, 50);
  ::close(opened);
  ASSERT_GE(leaked, 50);
  GitEnvironment env = environment();
  // Settings that would redirect git or inject configuration, plus GIT_AUTHOR_NAME, which must
  // survive: the cleaning is selective and does not drop each GIT_ variable.
  for (const char* v : {"GIT_DIR=/elsewhere", "GIT_WORK_TREE=/elsewhere", "GIT_INDEX_FILE=/x",
                        "GIT_CONFIG_PARAMETERS='core.pager'='evil'", "GIT_CONFIG_COUNT=1",
                        "GIT_CONFIG_KEY_0=core.pager", "GIT_CONFIG_VALUE_0=evil",
                        "GIT_ALLOW_PROTOCOL=ssh", "GIT_OPTIONAL_LOCKS=1", "GIT_AUTHOR_NAME=kept"}) {
    env.variables.emplace_back(v);
  }
  auto out = run_git(env, repo.string(), {"log"});
  ::close(leaked);
  ASSERT_TRUE(out.ok()) << out.error();
  std::istringstream lines(*out);
  std::vector<std::string> seen;
  for (std::string line; std::getline(lines, line);) seen.push_back(line);
  // The lines are indexed next, so a shorter output has to end the test here.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], "stdin=/dev/null");
  // /bin/pwd prints the path with symbolic links resolved, so the expected side is made canonical
  // too.
  EXPECT_EQ(seen[1], "cwd=" + fs::canonical(repo).string());
  // tr turned the line ends into spaces, so with a space on both sides 50 cannot match inside a
  // number such as 150.
  EXPECT_THAT(seen[2], Not(HasSubstr(" " + std::to_string(leaked) + " ")));
  std::vector<std::string> variables(seen.begin() + 3, seen.end());
  // A superset match, because the shell may add variables of its own, such as PWD.
  // GIT_CONFIG_COUNT has to agree with the number of key and value pairs: 2 covers the indexes 0
  // and 1.
  EXPECT_THAT(
      variables,
      IsSupersetOf({"PATH=" + bin.string(), "LC_ALL=C"s, "GIT_AUTHOR_NAME=kept"s,
                    "GIT_CONFIG_COUNT=2"s, "GIT_CONFIG_KEY_0=core.hooksPath"s,
                    "GIT_CONFIG_VALUE_0=/dev/null"s, "GIT_CONFIG_KEY_1=diff.autoRefreshIndex"s,
                    "GIT_CONFIG_VALUE_1=false"s, "GIT_ALLOW_PROTOCOL="s, "GIT_NO_LAZY_FETCH=1"s,
                    "GIT_TERMINAL_PROMPT=0"s, "GIT_OPTIONAL_LOCKS=0"s}));
  // Removed variables are looked for by name, whatever their value. Those that the runner sets
  // again are looked for with their old value.
  for (const char* gone :
       {"GIT_DIR=", "GIT_WORK_TREE=", "GIT_INDEX_FILE=", "GIT_CONFIG_PARAMETERS=",
        "GIT_CONFIG_KEY_0=core.pager", "GIT_ALLOW_PROTOCOL=ssh", "GIT_OPTIONAL_LOCKS=1"}) {
    EXPECT_THAT(variables, Not(Contains(StartsWith(gone))));
  }
  // The superset match would also pass with a second, stale count beside the right one.
  EXPECT_EQ(std::count_if(variables.begin(), variables.end(),
                          [](const std::string& v) { return v.starts_with("GIT_CONFIG_COUNT="); }),
            1);
}

TEST_F(GitRunnerTest, LargeOutputOnBothStreamsIsReadWithoutStalling) {
  // Standard error is written first and far beyond a pipe's capacity: a
  // reader that waited on standard output alone would never see it end.
  std::string err(3 << 20, 'e');
  std::string out;
  // Numbered lines up to 5 MiB, so that a lost, repeated or swapped chunk changes the text even if
  // the size stays the same.
  for (int i = 0; out.size() < (5u << 20); ++i) out += "line " + std::to_string(i) + "\n";
  fake_git(1, "", 0, out, err);
  auto result = run({"diff"});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->size(), out.size());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, megabytes each, on a
  // mismatch.
  EXPECT_TRUE(*result == out);
}

TEST_F(GitRunnerTest, RunsFromManyThreadsAtOnceKeepTheirOwnOutput) {
  write_file(bin / "git",
             "#!/bin/sh\n"
             "case \"$*\" in *--get-regexp*) exit 1;; esac\n"
             "for a in \"$@\"; do last=$a; done; echo \"$last\"\n",
             true);
  // Sized before the threads start and not resized later. Each thread writes its own element, so
  // no lock is needed, and `i` is captured by value because the loop goes on changing it.
  std::vector<std::string> answers(12);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    threads.emplace_back([&, i] {
      auto out = run_git(environment(), repo.string(), {"show", "rev" + std::to_string(i)});
      // An error is stored as text too, so a failed run shows its reason in the comparison after
      // the join.
      answers[i] = out.ok() ? *out : out.error();
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "rev" + std::to_string(i) + "\n");
  }
}

TEST_F(GitRunnerTest, OnlyTheFilterLookupRunsInTheCLocale) {
  // What each call saw of the locale, one line per call.
  write_file(bin / "git",
             "#!/bin/sh\n"
             "echo \"${LC_ALL-unset} ${LANG-unset}\" >> '" +
                 (root / "locale").string() +
                 "'\n"
                 "case \"$*\" in *--get-regexp*) exit 1;; esac\n",
             true);
  GitEnvironment env{{"PATH=" + bin.string(), "LANG=C.UTF-8", "LC_ALL=ja_JP.UTF-8"}};
  ASSERT_TRUE(run_git(env, repo.string(), {"log"}).ok());
  // The first line is the lookup, where LC_ALL is replaced by C and LANG is left alone; the second
  // is the command with the caller's values.
  EXPECT_EQ(test::read_file(root / "locale"), "C C.UTF-8\nja_JP.UTF-8 C.UTF-8\n");
}

TEST_F(GitRunnerTest, AQuestionsNoIsNullAndOtherFailuresStayFailures) {
  struct Case {
    int exit_code;
    std::string err;
    std::optional<std::string> answer;  // set when the question was answered
    std::string message;                // set when it failed
  };
  // Exit code 1 means "no" even when git wrote to standard error, while other non-zero codes stay
  // errors. A "yes" keeps its output as it is, including the final line break.
  const Case cases[] = {
      {0, "", "yes\n", ""},
      {1, "", std::nullopt, ""},
      {1, "error: not that type\n", std::nullopt, ""},
      {128, "fatal: not a git repository\n", std::nullopt, "fatal: not a git repository"},
      {3, "", std::nullopt, "git がエラーを返しました"},
  };
  for (const auto& c : cases) {
    fake_git(1, "", c.exit_code, c.answer.value_or(""), c.err);
    auto out = ask_git(environment(), repo.string(), {"rev-parse", "--verify", "--quiet", "x"});
    if (!c.message.empty()) {
      ASSERT_FALSE(out.ok()) << c.exit_code;
      EXPECT_EQ(out.error(), c.message);
    } else {
      ASSERT_TRUE(out.ok()) << c.exit_code << ": " << out.error();
      EXPECT_EQ(*out, c.answer) << c.exit_code;
    }
  }
}

// Whether a process is gone; a zombie counts, as only its parent can reap it.
bool has_ended(pid_t pid) {
  // Signal 0 delivers nothing and just tests whether the process exists. A failure other than
  // ESRCH, such as EPERM, means that it is still there.
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may itself contain spaces or ')', so the last ')' is the reliable
  // anchor. In "123 (sleep) Z" it sits at index 10 and the state letter at 12.
  std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

bool ends_soon(pid_t pid) {
  // Polls every 10 ms for up to about 5 seconds. waitpid would not work here, as these processes
  // are not children of the test.
  for (int k = 0; k < 500 && !has_ended(pid); ++k) ::usleep(10'000);
  return has_ended(pid);
}

// The pids a stand-in wrote, one per line.
std::vector<pid_t> pids_in(const fs::path& file) {
  std::vector<pid_t> out;
  std::istringstream lines(test::read_file(file));
  // Extraction skips spaces as well as line breaks, so the two pids that `echo $$ $!` puts on one
  // line are both read.
  for (pid_t pid; lines >> pid;) out.push_back(pid);
  return out;
}

TEST_F(GitRunnerTest, ARunPastItsTimeLimitIsKilledWithWhatItStartedAndReported) {
  const std::string pids = (root / "pids").string();
  // Each git writes its own pid and that of a child it leaves running, then
  // hangs in the way of each case.
  const std::pair<std::string, std::string> hangs[] = {
      {"the lookup", "case \"$*\" in *--get-regexp*) exec /bin/sleep 600;; esac\n"},
      {"the command", "case \"$*\" in *--get-regexp*) exit 1;; esac\nexec /bin/sleep 600\n"},
      // Output closed, so only the exit can tell it is still running.
      {"a closed output",
       "case \"$*\" in *--get-regexp*) exit 1;; esac\nexec >&- 2>&- /bin/sleep 600\n"},
  };
  for (const auto& [label, body] : hangs) {
    fs::remove(pids);
    // `exec` replaces the shell but keeps its pid, so the pid written as $$ is that of the hanging
    // sleep. Appending keeps the pids of the lookup when the command adds its own.
    write_file(bin / "git", "#!/bin/sh\n/bin/sleep 600 & echo $$ $! >> '" + pids + "'\n" + body,
               true);
    GitEnvironment env = environment();
    env.time_limit = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    auto out = run_git(env, repo.string(), {"log"});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(out.ok()) << label;
    EXPECT_EQ(out.error(), "git の実行が時間切れになりました（0.3 秒以内に終わりませんでした）")
        << label;
    // Far below the 600 seconds of the sleep, yet well above the limit of 300 ms, so a slow
    // machine does not fail the test.
    EXPECT_LT(took, std::chrono::seconds(30)) << label;
    const std::vector<pid_t> started = pids_in(pids);
    ASSERT_FALSE(started.empty()) << label;
    // Checks each recorded pid, including the background child, which would survive if just the
    // git process were killed.
    for (pid_t pid : started) EXPECT_TRUE(ends_soon(pid)) << label << ": " << pid;
  }
  // The limit is shown in seconds with a fraction only where needed: 300 ms gives 0.3 above, and
  // the default gives 60.
  EXPECT_EQ(git_time_out_message(kGitTimeLimit),
            "git の実行が時間切れになりました（60 秒以内に終わりませんでした）");
}

// A helper process stands in for the program: it starts a git that would
// never end (with no time limit), writes the pids of git and of git's own
// child, and then ends in one of two ways.
TEST_F(GitRunnerTest, NoGitOutlivesTheProgramThatStartedIt) {
  const std::string pids = (root / "pids").string();
  // The pids go to a temporary name first and are then renamed within the same directory. The
  // rename is atomic, so a poller that sees the file finds both pids in it.
  write_file(bin / "git",
             "#!/bin/sh\n"
             "case \"$*\" in *--get-regexp*) exit 1;; esac\n"
             "/bin/sleep 600 & echo $$ $! > '" +
                 pids + ".tmp'; /bin/mv '" + pids + ".tmp' '" + pids +
                 "'\n"
                 "exec /bin/sleep 600\n",
             true);
  for (bool killed : {true, false}) {
    fs::remove(pids);
    GitEnvironment env = environment();
    // Zero turns the limit off, so a git that ends here was not stopped by a timeout.
    env.time_limit = std::chrono::milliseconds(0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      std::thread command([&] { (void)run_git(env, repo.string(), {"log"}); });
      // Detached so that the main thread can reach its own end while run_git is still blocked.
      command.detach();
      for (int k = 0; k < 1000 && !fs::exists(pids); ++k) ::usleep(10'000);
      if (killed) ::pause();  // until the test kills it
      // std::exit runs exit handlers and static destructors, which _exit would skip. SIGKILL, in
      // the other round, gives the program no chance to run any code.
      std::exit(0);           // a normal end while the command still waits
    }
    for (int k = 0; k < 1000 && !fs::exists(pids); ++k) ::usleep(10'000);
    // Read before the helper is killed or waited for, so both pids are known whichever way it
    // ends.
    const std::vector<pid_t> started = pids_in(pids);
    if (killed) ::kill(program, SIGKILL);
    int status = 0;
    ::waitpid(program, &status, 0);
    // Placed after waitpid, so that the helper has been reaped even if this check ends the test.
    ASSERT_EQ(started.size(), 2u) << (killed ? "killed" : "exited");
    EXPECT_TRUE(ends_soon(started[0]))
        << "git, after the program was " << (killed ? "killed" : "exited");
    if (killed) {
      // Only git itself is told when a program is killed outright; its own
      // children are for git to end.
      ::kill(started[1], SIGKILL);
    } else {
      EXPECT_TRUE(ends_soon(started[1])) << "git's child, after the program exited";
    }
  }
}

}  // namespace
}  // namespace kelvorin::engine
