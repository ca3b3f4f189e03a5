// git_diff on a patch of about 20 MB against plain `git diff` on the same
// repository, both reading git's whole output through a pipe.
//
// Two repositories are made: one whose patch is well-formed UTF-8 (Japanese
// and ASCII lines), and one where every tenth line holds Latin-1 bytes, so
// that the answer has to be decoded with replacement. Each figure is the
// median of several runs; the command's own cost is also split into the git
// run and the JSON text the bridge would send.

#include "git_bench.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "command_table.hpp"
#include "git_commands.hpp"
#include "git_process.hpp"
#include "git_queries.hpp"
#include "git_text.hpp"
#include "host_services.hpp"
#include "native_engine_state.hpp"

extern char** environ;

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int runs() { return bench_smoke() ? 1 : 7; }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class F>
double timed_median(F&& run) {
  std::vector<double> seconds;
  for (int k = 0; k < runs(); ++k) {
    const auto start = Clock::now();
    run();
    seconds.push_back(seconds_since(start));
  }
  return median(seconds);
}

GitEnvironment bench_environment() {
  GitEnvironment env = GitEnvironment::of_this_process();
  for (const char* v : {"GIT_AUTHOR_NAME=bench", "GIT_AUTHOR_EMAIL=bench@example.invalid",
                        "GIT_COMMITTER_NAME=bench", "GIT_COMMITTER_EMAIL=bench@example.invalid",
                        "GIT_CONFIG_NOSYSTEM=1"}) {
    env.variables.emplace_back(v);
  }
  return env;
}

bool sh(const std::string& script, const fs::path& dir) {
  auto run = run_process(
      {"/bin/sh", {"-c", "set -e\n" + script}, dir.string(), bench_environment().variables});
  if (!run || run->exit_code != 0) {
    std::fprintf(stderr, "git bench: setup failed: %s\n",
                 run ? run->err.c_str() : run.error().c_str());
    return false;
  }
  return true;
}

// About 10 MB before and after, every line changed: a patch of about 20 MB.
std::string version(int round, bool latin1) {
  std::string text;
  const std::size_t size = bench_smoke() ? (100u << 10) : (10u << 20);
  text.reserve(size + (1u << 20));
  char line[160];
  for (int i = 0; text.size() < size; ++i) {
    int n = 0;
    if (latin1 && i % 10 == 0) {
      n = std::snprintf(line, sizeof line, "%d r%d caf\xE9 na\xEFve \xC5ngstr\xF6m %d\n", i, round,
                        i * 7);
    } else if (i % 3 == 0) {
      n = std::snprintf(line, sizeof line, "%d r%d 日本語の行 変更 %d 件目の記録です\n", i, round,
                        i * 7);
    } else {
      n = std::snprintf(line, sizeof line,
                        "%d r%d the quick brown fox jumps over the lazy dog %d\n", i, round, i * 7);
    }
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

bool make_repository(const fs::path& dir, bool latin1) {
  fs::create_directories(dir);
  if (!sh("git init -q -b main .", dir)) return false;
  std::ofstream(dir / "big.txt", std::ios::binary) << version(1, latin1);
  if (!sh("git add big.txt; git commit -qm one", dir)) return false;
  std::ofstream(dir / "big.txt", std::ios::binary) << version(2, latin1);
  return sh("git commit -qam two", dir);
}

struct Figures {
  double plain = 0;    // plain git diff, read through a pipe
  double start = 0;    // one small git run: what each extra run of a query costs
  double decode = 0;   // the UTF-8 check (and replacement) of the whole patch
  double run = 0;      // run_git: filter lookup, the diff, decoding
  double command = 0;  // git_diff through the command table
  double json = 0;     // the answer as JSON text
  std::size_t bytes = 0;
};

bool measure(const fs::path& repo, Figures& f) {
  const GitEnvironment env = bench_environment();
  auto git = find_on_search_path("git", env.search_path());
  if (!git) {
    std::fprintf(stderr, "git bench: git not found\n");
    return false;
  }
  // What a user would run by hand, read through a pipe like the runner does.
  const std::vector<std::string> plain_args = {"diff", "--no-color", "HEAD~1", "HEAD"};
  bool failed = false;
  std::string raw;
  f.plain = timed_median([&] {
    auto out = run_process({*git, plain_args, repo.string(), env.variables});
    if (!out || out->exit_code != 0) failed = true;
    if (out) raw = std::move(out->out);
  });
  f.bytes = raw.size();
  f.start = timed_median([&] {
    auto out = run_process({*git, {"rev-parse", "--git-dir"}, repo.string(), env.variables});
    if (!out || out->exit_code != 0) failed = true;
  });
  std::vector<double> decode_seconds;
  for (int k = 0; k < runs(); ++k) {
    std::string copy = raw;
    const auto start = Clock::now();
    std::string text = ensure_utf8(std::move(copy));
    decode_seconds.push_back(seconds_since(start));
    if (text.size() < raw.size()) failed = true;
  }
  f.decode = median(decode_seconds);

  // The runner alone: filter discovery, the diff, decoding.
  f.run = timed_median([&] {
    auto out = run_git(env, repo.string(),
                       {"diff", "--no-ext-diff", "--no-textconv", "--no-color",
                        "--ignore-submodules=dirty", "--submodule=short", "HEAD~1", "HEAD"});
    if (!out) failed = true;
  });

  NativeEngineState state;
  NoDialogs dialogs;
  NoEvents events;
  CommandContext ctx{state, dialogs, events};
  CommandTable table;
  register_git_commands(table, [&env] { return env; });
  const Json args = {{"path", repo.string()},
                     {"target", {{"kind", "range"}, {"from", "HEAD~1"}, {"to", "HEAD"}}}};
  Json answer;
  f.command = timed_median([&] {
    auto out = table.call("git_diff", args, ctx);
    if (!out) {
      std::fprintf(stderr, "git bench: git_diff failed: %s\n", out.error().c_str());
      failed = true;
      return;
    }
    answer = std::move(*out);
  });
  std::size_t sent = 0;
  f.json = timed_median([&] { sent = bridge_text(answer).size(); });
  if (sent == 0) failed = true;
  return !failed;
}

}  // namespace

int run_git_bench() {
  const char* dir_env = std::getenv("KELVORIN_BENCH_DIR");
  const fs::path base =
      (dir_env ? fs::path(dir_env) : fs::temp_directory_path() / "kelvorin-bench") / "git";
  fs::remove_all(base);
  int status = 0;
  for (bool latin1 : {false, true}) {
    const char* name = latin1 ? "git patch latin-1" : "git patch utf-8";
    const fs::path repo = base / (latin1 ? "latin1" : "utf8");
    Figures f;
    if (!make_repository(repo, latin1) || !measure(repo, f)) {
      status = 1;
      continue;
    }
    std::printf(
        "%s: %.1f MiB patch; plain git diff %.3f s; run_git %.3f s (ratio %.2f); git_diff %.3f s "
        "(ratio %.2f); git_diff + JSON text %.3f s (ratio %.2f)\n",
        name, f.bytes / 1048576.0, f.plain, f.run, f.run / f.plain, f.command, f.command / f.plain,
        f.command + f.json, (f.command + f.json) / f.plain);
    std::printf(
        "%s: of which UTF-8 decoding %.1f ms, JSON text %.1f ms, each of the 3 git runs "
        "beside the diff (filter lookup, two revisions) about %.1f ms\n",
        name, f.decode * 1000, f.json * 1000, f.start * 1000);
  }
  fs::remove_all(base);
  return status;
}

}  // namespace kelvorin::engine
