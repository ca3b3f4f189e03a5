// Whole native comparisons against GNU `diff --minimal` and
// `git diff --no-index --minimal` on the same files.
//
// Two pairs of 2,000,000-line texts are generated (0.01 % and 1 % of lines
// changed: removed, modified and inserted in equal shares, spread through the
// file), and a pair of 200,000 lines with half of them changed, each changed
// line unique. For each pair a fresh process runs one job through the command
// table (pick both files, start, wait for the session), so its peak resident
// memory is the job's alone; then both peers run on the same pair. Page reads
// and change searches are timed on the finished session. Last, one process
// compares the 1 % pair ten times, releasing everything after each, and its
// idle resident memory after each release is reported.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "command_table.hpp"
#include "folder_bench.hpp"
#include "git_bench.hpp"
#include "host_services.hpp"
#include "native_engine_state.hpp"
#include "page_json.hpp"
#include "result_session.hpp"

namespace kelvorin::engine {
namespace {

using Clock = std::chrono::steady_clock;

// splitmix64: a fixed, portable generator, so every run compares the same files.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
};

const char* const kWords[] = {"alpha",  "bravo",    "charlie", "delta",  "echo",    "foxtrot",
                              "golf",   "hotel",    "india",   "juliet", "kilo",    "lima",
                              "mike",   "november", "oscar",   "papa",   "quebec",  "romeo",
                              "sierra", "tango",    "uniform", "victor", "whiskey", "xray"};

// About 65 bytes: a record such as a log or data export would hold.
void append_line(std::string& out, std::uint64_t number, Random& rng) {
  char buffer[160];
  const int n = std::snprintf(
      buffer, sizeof buffer, "%08llu %s %s %s id=%llu value=%llu.%02llu unit=%s\n",
      static_cast<unsigned long long>(number), kWords[rng.below(24)], kWords[rng.below(24)],
      kWords[rng.below(24)], static_cast<unsigned long long>(rng.below(1000000000)),
      static_cast<unsigned long long>(rng.below(100000)),
      static_cast<unsigned long long>(rng.below(100)), kWords[rng.below(24)]);
  out.append(buffer, static_cast<std::size_t>(n));
}

struct Pair {
  std::string name;
  double changed_share;
  std::uint64_t lines;
  std::string left, right;
  std::uint64_t bytes = 0;
  // Every unchanged line led by 「日付」 and an ideographic space in
  // Shift_JIS: a text that is not UTF-8, compared by its bytes.
  bool shift_jis = false;
};

void generate(Pair& pair, std::uint64_t lines, std::uint64_t seed) {
  Random rng{seed};
  std::ofstream left(pair.left, std::ios::binary), right(pair.right, std::ios::binary);
  std::string l, r, line;
  const auto threshold = static_cast<std::uint64_t>(pair.changed_share * 1e6);
  for (std::uint64_t k = 0; k < lines; ++k) {
    line.clear();
    if (pair.shift_jis) line = "\x93\xFA\x95\x74\x81\x40";
    append_line(line, k, rng);
    l += line;
    if (rng.below(1000000) < threshold) {
      switch (rng.below(3)) {
        case 0:  // removed on the right
          break;
        case 1:  // modified
          append_line(r, k, rng);
          break;
        default:  // a new line inserted after it
          r += line;
          append_line(r, lines + k, rng);
          break;
      }
    } else {
      r += line;
    }
    if (l.size() > (8u << 20)) left << l, l.clear();
    if (r.size() > (8u << 20)) right << r, r.clear();
  }
  left << l;
  right << r;
  left.close();
  right.close();
  pair.bytes = std::filesystem::file_size(pair.left) + std::filesystem::file_size(pair.right);
}

class QueueDialogs final : public FileDialogs {
 public:
  std::vector<std::string> paths;
  Result<std::optional<std::string>> pick_file(const OpenFileRequest&) override {
    std::string p = paths.front();
    paths.erase(paths.begin());
    return std::optional<std::string>(p);
  }
};

// Child process: one job, then page and search timings; prints one line.
int run_job(const std::string& left, const std::string& right) {
  FinalPhase events;
  QueueDialogs dialogs;
  dialogs.paths = {left, right};
  double job_seconds = 0, page_ms = 0, build_ms = 0, write_ms = 0, find_us = 0;
  std::uint64_t before_kib = 0, job_peak_kib = 0;
  std::uint64_t rows = 0, changes = 0, removed = 0, added = 0, modified = 0;
  {
    NativeEngineState state;
    CommandContext ctx{state, dialogs, events};
    CommandTable table;
    register_all_commands(table);
    Json l = must(table.call("native_pick_source", {{"side", "left"}}, ctx));
    Json r = must(table.call("native_pick_source", {{"side", "right"}}, ctx));
    before_kib = status_kib("VmRSS:");
    const auto start = Clock::now();
    must(table.call("native_start_comparison",
                    {{"leftSourceId", l["sourceId"]},
                     {"rightSourceId", r["sourceId"]},
                     {"ignoreWhitespace", false}},
                    ctx));
    Json status = events.wait();
    job_seconds = seconds_since(start);
    // The job's own peak, before the page reads below add theirs.
    job_peak_kib = peak_rss_kib();
    if (status["phase"] != "completed") {
      std::fprintf(stderr, "job did not complete: %s\n", status.dump().c_str());
      return 2;
    }
    const Json session = status["sessionId"];
    Json summary = must(table.call("native_get_comparison_summary", {{"sessionId", session}}, ctx));
    rows = summary["splitRowCount"].get<std::uint64_t>();
    removed = summary["stats"]["removed"].get<std::uint64_t>();
    added = summary["stats"]["added"].get<std::uint64_t>();
    modified = summary["stats"]["modified"].get<std::uint64_t>();
    changes = summary["changeCount"].get<std::uint64_t>();
    // Pages of 2000 rows spread over the file, serialised as the bridge would.
    constexpr int kPages = 50;
    std::size_t bytes = 0;
    const auto page_start = Clock::now();
    for (int k = 0; k < kPages; ++k) {
      Json page = must(table.call("native_get_diff_page",
                                  {{"sessionId", session},
                                   {"layout", k % 2 ? "unified" : "split"},
                                   {"start", rows * k / kPages},
                                   {"limit", 2000}},
                                  ctx));
      bytes += bridge_text(page).size();
    }
    page_ms = seconds_since(page_start) * 1000 / kPages;
    // The same pages without serialising them, to tell the engine's part apart.
    const auto build_start = Clock::now();
    for (int k = 0; k < kPages; ++k) {
      must(table.call("native_get_diff_page",
                      {{"sessionId", session},
                       {"layout", k % 2 ? "unified" : "split"},
                       {"start", rows * k / kPages},
                       {"limit", 2000}},
                      ctx));
    }
    build_ms = seconds_since(build_start) * 1000 / kPages;
    if (bytes == 0) return 2;
    // The same pages written as text by the page writer, from the session.
    std::shared_ptr<const ResultSession> held;
    {
      auto guard = state.lock();
      if (!guard) return 2;
      held = guard->data().sessions.find(session.get<std::string>());
    }
    if (!held) return 2;
    std::size_t written = 0;
    const auto write_start = Clock::now();
    for (int k = 0; k < kPages; ++k) {
      written +=
          page_json_text(*held, k % 2 ? Layout::kUnified : Layout::kSplit, rows * k / kPages, 2000)
              .size();
    }
    write_ms = seconds_since(write_start) * 1000 / kPages;
    if (written != bytes) {
      std::fprintf(stderr, "page writer gave %zu bytes, the JSON value %zu\n", written, bytes);
      return 2;
    }
    const int kFinds = bench_smoke() ? 200 : 20000;
    std::uint64_t found = 0;
    const auto find_start = Clock::now();
    for (int k = 0; k < kFinds; ++k) {
      Json f = must(table.call("native_find_change",
                               {{"sessionId", session},
                                {"layout", "split"},
                                {"fromIndex", rows * k / kFinds},
                                {"direction", k % 2 ? "previous" : "next"}},
                               ctx));
      if (!f.is_null()) found += f.get<std::uint64_t>();
    }
    find_us = seconds_since(find_start) * 1e6 / kFinds;
    if (found == 0 && changes > 0) return 2;
  }
  std::printf("%llu %llu %llu ", static_cast<unsigned long long>(removed),
              static_cast<unsigned long long>(added), static_cast<unsigned long long>(modified));
  std::printf("%.3f %llu %llu %.3f %.3f %.3f %.3f %llu %llu\n", job_seconds,
              static_cast<unsigned long long>(job_peak_kib),
              static_cast<unsigned long long>(before_kib), page_ms, build_ms, write_ms, find_us,
              static_cast<unsigned long long>(rows), static_cast<unsigned long long>(changes));
  return 0;
}

// Child process: compare and release ten times; prints the idle resident
// memory after each release.
int run_cycles(const std::string& left, const std::string& right) {
  FinalPhase events;
  QueueDialogs dialogs;
  NativeEngineState state;
  CommandContext ctx{state, dialogs, events};
  CommandTable table;
  register_all_commands(table);
  const int cycles = bench_smoke() ? 2 : 10;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    events.reset();
    dialogs.paths = {left, right};
    Json l = must(table.call("native_pick_source", {{"side", "left"}}, ctx));
    Json r = must(table.call("native_pick_source", {{"side", "right"}}, ctx));
    Json job = must(table.call("native_start_comparison",
                               {{"leftSourceId", l["sourceId"]},
                                {"rightSourceId", r["sourceId"]},
                                {"ignoreWhitespace", false}},
                               ctx));
    Json status = events.wait();
    if (status["phase"] != "completed") return 2;
    const Json session = status["sessionId"];
    // A page or two, as a view would read before the tab is closed.
    must(table.call("native_get_diff_page",
                    {{"sessionId", session}, {"layout", "split"}, {"start", 0}, {"limit", 2000}},
                    ctx));
    must(table.call("native_release_session", {{"sessionId", session}}, ctx));
    must(table.call("native_release_job", {{"jobId", job["jobId"]}}, ctx));
    must(table.call("native_release_source", {{"sourceId", l["sourceId"]}}, ctx));
    must(table.call("native_release_source", {{"sourceId", r["sourceId"]}}, ctx));
    // The job's thread ends just after its last event.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::printf("%llu\n", static_cast<unsigned long long>(status_kib("VmRSS:")));
  }
  return 0;
}

int run_all(const char* self) {
  const char* dir_env = std::getenv("KELVORIN_BENCH_DIR");
  std::filesystem::path dir =
      dir_env ? dir_env : std::filesystem::temp_directory_path() / "kelvorin-bench";
  std::filesystem::create_directories(dir);
  // Changed lines of the generator are new lines of their own, so "half" is
  // half its lines changed with every changed line unique.
  const std::uint64_t scale = bench_smoke() ? 100 : 1;
  std::vector<Pair> pairs = {{"few", 0.0001, 2000000 / scale, "", "", 0},
                             {"many", 0.01, 2000000 / scale, "", "", 0},
                             {"half", 0.5, 200000 / scale, "", "", 0},
                             {"shift_jis", 0.01, 2000000 / scale, "", "", 0, true}};
  // KELVORIN_BENCH_KEEP=1 keeps the generated files (and reuses them) for profiling.
  const bool keep = std::getenv("KELVORIN_BENCH_KEEP") != nullptr;
  std::uint64_t seed = 20240601;
  for (auto& pair : pairs) {
    pair.left = (dir / (pair.name + "-left.txt")).string();
    pair.right = (dir / (pair.name + "-right.txt")).string();
    if (keep && std::filesystem::exists(pair.left) && std::filesystem::exists(pair.right)) {
      pair.bytes = std::filesystem::file_size(pair.left) + std::filesystem::file_size(pair.right);
      ++seed;
      continue;
    }
    const auto start = Clock::now();
    generate(pair, pair.lines, seed++);
    std::printf("%s: generated 2 x %llu lines, %.1f MiB in %.1f s\n", pair.name.c_str(),
                static_cast<unsigned long long>(pair.lines), pair.bytes / 1048576.0,
                seconds_since(start));
  }
  std::vector<std::string> summary;
  for (const auto& pair : pairs) {
    Spawned job = spawn({self, "--job", pair.left, pair.right}, true);
    if (!WIFEXITED(job.status) || WEXITSTATUS(job.status) != 0) {
      std::fprintf(stderr, "%s: job run failed\n", pair.name.c_str());
      return 1;
    }
    double job_seconds = 0, page_ms = 0, build_ms = 0, write_ms = 0, find_us = 0;
    unsigned long long peak_kib = 0, before_kib = 0, rows = 0, changes = 0, removed = 0, added = 0,
                       modified = 0;
    std::istringstream(job.out) >> removed >> added >> modified >> job_seconds >> peak_kib >>
        before_kib >> page_ms >> build_ms >> write_ms >> find_us >> rows >> changes;
    const std::string diff_out = (dir / (pair.name + ".diff")).string();
    Spawned diff = spawn({"diff", "--minimal", pair.left, pair.right}, false, diff_out);
    if (!WIFEXITED(diff.status) || WEXITSTATUS(diff.status) > 1) {
      std::fprintf(stderr, "%s: diff failed\n", pair.name.c_str());
      return 1;
    }
    // Any shortest script changes N - LCS left lines and M - LCS right lines.
    unsigned long long diff_left = 0, diff_right = 0;
    {
      std::ifstream in(diff_out);
      std::string line;
      while (std::getline(in, line)) {
        diff_left += line.rfind("< ", 0) == 0;
        diff_right += line.rfind("> ", 0) == 0;
      }
    }
    std::filesystem::remove(diff_out);
    const std::string git_out = (dir / (pair.name + ".patch")).string();
    Spawned git = spawn({"git", "diff", "--no-index", "--minimal", "--no-color", "--no-ext-diff",
                         pair.left, pair.right},
                        false, git_out);
    if (!WIFEXITED(git.status) || WEXITSTATUS(git.status) > 1) {
      std::fprintf(stderr, "%s: git diff failed\n", pair.name.c_str());
      return 1;
    }
    unsigned long long git_left = 0, git_right = 0;
    {
      std::ifstream in(git_out);
      std::string line;
      bool in_hunks = false;  // the file header's ---/+++ lines come before
      while (std::getline(in, line)) {
        if (line.rfind("@@", 0) == 0) in_hunks = true;
        if (!in_hunks) continue;
        git_left += line.rfind("-", 0) == 0;
        git_right += line.rfind("+", 0) == 0;
      }
    }
    std::filesystem::remove(git_out);
    const bool same = removed + modified == diff_left && added + modified == diff_right &&
                      diff_left == git_left && diff_right == git_right;
    std::printf(
        "%s: left lines changed %llu (diff --minimal %llu, git %llu), right lines changed %llu "
        "(diff --minimal %llu, git %llu)%s\n",
        pair.name.c_str(), removed + modified, diff_left, git_left, added + modified, diff_right,
        git_right, same ? "" : " MISMATCH");
    const double peak_mib = peak_kib / 1024.0;
    std::printf(
        "%s: %llu rows, %llu changes; 2000-row page %.2f ms as the command table answers it "
        "and the bridge serialises it (%.2f ms to build), %.2f ms written by the page writer; "
        "find change %.2f us\n",
        pair.name.c_str(), rows, changes, page_ms, build_ms, write_ms, find_us);
    char line[320];
    std::snprintf(line, sizeof line,
                  "%s: job %.2f s | diff --minimal %.2f s, ratio %.3f | git diff --minimal %.2f s, "
                  "ratio %.3f | peak %.0f MiB (%.2f x input; %.2f x without the %.0f MiB held "
                  "before the job)",
                  pair.name.c_str(), job_seconds, diff.seconds, job_seconds / diff.seconds,
                  git.seconds, job_seconds / git.seconds, peak_mib, peak_kib * 1024.0 / pair.bytes,
                  (peak_kib - before_kib) * 1024.0 / pair.bytes, before_kib / 1024.0);
    summary.push_back(line);
  }
  {
    const Pair& pair = pairs[1];
    Spawned cycles = spawn({self, "--cycles", pair.left, pair.right}, true);
    if (!WIFEXITED(cycles.status) || WEXITSTATUS(cycles.status) != 0) {
      std::fprintf(stderr, "release cycles failed\n");
      return 1;
    }
    std::vector<unsigned long long> idle;
    std::istringstream in(cycles.out);
    for (unsigned long long kib; in >> kib;) idle.push_back(kib);
    if (idle.size() < 2) return 1;
    std::string each;
    for (auto kib : idle) {
      each += ' ';
      each += std::to_string(kib);
    }
    std::printf("release cycles (%s pair): idle KiB after each release:%s\n", pair.name.c_str(),
                each.c_str());
    // The engine's process alone starts small, so a few pages of a thread
    // that is not yet joined already show as several per cent.
    char line[240];
    std::snprintf(line, sizeof line,
                  "idle after release: first %llu KiB, after %zu cycles %llu KiB (%+.1f %%, %+lld "
                  "KiB for %.0f MiB compared each time)",
                  idle.front(), idle.size(), idle.back(),
                  100.0 * (static_cast<double>(idle.back()) / idle.front() - 1),
                  static_cast<long long>(idle.back()) - static_cast<long long>(idle.front()),
                  pair.bytes / 1048576.0);
    summary.push_back(line);
  }
  if (!keep) {
    for (const auto& pair : pairs) {
      std::filesystem::remove(pair.left);
      std::filesystem::remove(pair.right);
    }
    std::error_code ignored;
    std::filesystem::remove(dir, ignored);  // only when nothing else is in it
  }
  for (const auto& line : summary) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace
}  // namespace kelvorin::engine

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--job") == 0) {
    return kelvorin::engine::run_job(argv[2], argv[3]);
  }
  if (argc == 4 && std::strcmp(argv[1], "--cycles") == 0) {
    return kelvorin::engine::run_cycles(argv[2], argv[3]);
  }
  if (argc == 2 && std::strcmp(argv[1], "--git") == 0) return kelvorin::engine::run_git_bench();
  if (argc == 4 && std::strcmp(argv[1], "--folder-job") == 0) {
    return kelvorin::engine::run_folder_job(argv[2], argv[3]);
  }
  if (argc == 2 && std::strcmp(argv[1], "--folders") == 0) {
    return kelvorin::engine::run_folder_bench(argv[0]);
  }
  const int status = kelvorin::engine::run_all(argv[0]);
  const int folders = kelvorin::engine::run_folder_bench(argv[0]);
  return kelvorin::engine::run_git_bench() == 0 && folders == 0 ? status : 1;
}
