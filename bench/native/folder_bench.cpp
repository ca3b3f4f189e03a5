// The native folder comparison beside `diff -rq`, measured without the
// window: each tree pair is compared by a fresh child process through the
// command table (open both folders, start, wait for the counts, read the
// first page), so its peak resident memory is the comparison's alone, and
// `diff -rq` runs on the same trees after a warming read of both.
//   small: 2 × 5,000 files of 40 KB in one folder, 2 % changed
//   large: 2 × 300,000 files of 1–8 KB in 3,000 folders, 0.1 % changed
// The window's own figures (frame gaps, the web process) are the folders
// benchmark of bench/e2e.

#include "folder_bench.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "command_table.hpp"
#include "host_services.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One tree pair to generate. changed_every must be above 7 for any file to differ, because
// make_trees changes file f when f % changed_every is 7; 50 over 5,000 files gives 100 changed
// files.
struct TreePlan {
  const char* name;
  std::uint64_t files;
  std::uint64_t folders;
  std::uint64_t changed_every;
  bool sized;  // 1–8 KB by file number, else 40 KB
};

// Ends the whole process with code 2 on a failed open or a short write, since a missing or cut
// file would skew the count of differing files. The parent folder must already exist; make_trees
// creates all folders first.
void write_file(const fs::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
  ::close(fd);
}

void make_trees(const TreePlan& plan, const fs::path& left, const fs::path& right) {
  std::string base;
  // Grown to at least 40 KiB, the largest file size, so the substr below never runs out of filler
  // text.
  while (base.size() < (40u << 10))
    base += "lorem ipsum dolor sit amet, consectetur adipiscing elit\n";
  for (std::uint64_t d = 0; d < plan.folders; ++d) {
    fs::create_directories(left / ("d" + std::to_string(d)));
    fs::create_directories(right / ("d" + std::to_string(d)));
  }
  for (std::uint64_t f = 0; f < plan.files; ++f) {
    // The size depends on the file number alone, so both sides and every run get the same trees.
    // The sized range is 1024 to 8191 bytes: file 0 has 1024, file 1 has 1024 + 3505 = 4529.
    const std::uint64_t size = plan.sized ? 1024 + (f * 2654435761ull) % 7168 : 40u << 10;
    const std::string head = "file " + std::to_string(f) + "\n";
    // The head counts towards the size. The comparison keeps the unsigned subtraction from
    // wrapping when the head is longer than the size.
    const std::string text = head + base.substr(0, size > head.size() ? size - head.size() : 0);
    const fs::path rel =
        fs::path("d" + std::to_string(f % plan.folders)) / ("f" + std::to_string(f) + ".txt");
    write_file(left / rel, text);
    const bool changed = f % plan.changed_every == 7;
    // Only the start of a changed file differs. For file 7 the head takes 7 bytes, so 16 bytes are
    // dropped and the 10 of "changed 7" with its newline put in front, leaving the right copy 6
    // bytes shorter.
    write_file(
        right / rel,
        changed ? "changed " + std::to_string(f) + "\n" + text.substr(head.size() + 9) : text);
  }
}

}  // namespace

// Hands its figures to run_folder_bench as one line on stdout, so the order and number of fields
// must match the sscanf there. A failing command ends the process with code 2 through must.
int run_folder_job(const char* left, const char* right) {
  FinalPhase events;
  NoDialogs dialogs;
  NativeEngineState state;
  CommandContext ctx{state, dialogs, events};
  CommandTable table;
  register_all_commands(table);
  // Baseline taken after the commands are registered but before either folder is opened.
  const std::uint64_t before = status_kib("VmRSS:");
  const auto start = Clock::now();
  Json l = must(table.call("native_open_folder", {{"path", left}}, ctx));
  Json r = must(table.call("native_open_folder", {{"path", right}}, ctx));
  Json started =
      must(table.call("native_start_folder_comparison",
                      {{"leftFolderId", l["folderId"]}, {"rightFolderId", r["folderId"]}}, ctx));
  Json done = events.wait();
  // Stopped before the thread wait and the page read, so neither counts towards the reported time.
  const double seconds = seconds_since(start);
  // The run's thread gives back what it freed as it ends.
  (void)state.job_threads().wait(started["sessionId"].get<std::string>() + "-run-1");
  must(table.call("native_get_folder_page",
                  {{"sessionId", started["sessionId"]}, {"filter", "all"}, {"start", 0}}, ctx));
  // Read while the session is still held, so it shows what keeping the result costs, not the peak.
  const std::uint64_t settled = status_kib("VmRSS:");
  std::printf("%.3f %llu %llu %llu %llu %s\n", seconds,
              static_cast<unsigned long long>(done["counts"]["total"].get<std::uint64_t>()),
              static_cast<unsigned long long>(done["counts"]["different"].get<std::uint64_t>()),
              static_cast<unsigned long long>(before), static_cast<unsigned long long>(settled),
              done["phase"].get<std::string>().c_str());
  state.shut_down();
  return done["phase"] == "completed" ? 0 : 1;
}

// A failed run or a differing count sets the status to 1, but the remaining pairs still run.
int run_folder_bench(const char* self) {
  const char* dir_env = std::getenv("KELVORIN_BENCH_DIR");
  const fs::path dir = fs::path(dir_env ? dir_env : fs::temp_directory_path().string()) / "folders";
  const char* only = std::getenv("FOLDER_BENCH_ONLY");
  const std::uint64_t scale = bench_smoke() ? 1000 : 1;
  const TreePlan plans[] = {{"small", 5000, 1, 50, false}, {"large", 300000, 3000, 1000, true}};
  int status = 0;
  for (const auto& plan : plans) {
    if (only != nullptr && std::strcmp(only, plan.name) != 0) continue;
    // The lower bounds matter in smoke runs: small would shrink to 5 files and 0 folders. Ten
    // files still include the changed file 7, and one folder keeps f % plan.folders from dividing
    // by zero.
    const TreePlan scaled{plan.name, std::max<std::uint64_t>(10, plan.files / scale),
                          std::max<std::uint64_t>(1, plan.folders / scale), plan.changed_every,
                          plan.sized};
    const fs::path left = dir / plan.name / "left", right = dir / plan.name / "right";
    // Clears what an interrupted run left behind, as stale files would be compared too.
    fs::remove_all(dir / plan.name);
    make_trees(scaled, left, right);
    spawn({"diff", "-rq", left, right}, false);  // warms the cache for both
    const Spawned diff = spawn({"diff", "-rq", left, right}, true);
    std::uint64_t differing = 0;
    // diff -rq reports each differing pair on a line starting with "Files "; stepping at past each
    // match lets the next search move on.
    for (std::size_t at = 0; (at = diff.out.find("Files ", at)) != std::string::npos; ++at)
      ++differing;
    const Spawned job = spawn({self, "--folder-job", left, right}, true);
    double seconds = 0;
    unsigned long long rows = 0, different = 0, before = 0, settled = 0;
    char phase[32] = {};
    // A raw wait status of 0 means a normal exit with code 0. All six fields must parse, and %31s
    // leaves room in phase for the terminating null.
    if (job.status != 0 || std::sscanf(job.out.c_str(), "%lf %llu %llu %llu %llu %31s", &seconds,
                                       &rows, &different, &before, &settled, phase) != 6) {
      std::fprintf(stderr, "folders (%s): the engine's run failed: %s\n", plan.name,
                   job.out.c_str());
      status = 1;
    } else {
      std::printf("folders, engine alone (%s): %llu files per side in %llu folders\n", plan.name,
                  static_cast<unsigned long long>(scaled.files),
                  static_cast<unsigned long long>(scaled.folders));
      std::printf("  diff -rq: %.3f s (%llu differing), peak %ld MiB\n", diff.seconds,
                  static_cast<unsigned long long>(differing), diff.peak_kib / 1024);
      std::printf("  engine: %.3f s to the counts (%llu rows, %llu different), ratio %.2f\n",
                  seconds, rows, different, seconds / diff.seconds);
      std::printf("  engine process: peak %ld MiB (%llu MiB before, %llu MiB holding the result)\n",
                  job.peak_kib / 1024, before / 1024, settled / 1024);
      // Checked after the figures are printed, so a mismatch still shows the timings it belongs
      // to.
      if (different != differing) {
        std::fprintf(stderr, "  the engine found %llu different, diff -rq %llu\n", different,
                     static_cast<unsigned long long>(differing));
        status = 1;
      }
    }
    fs::remove_all(dir / plan.name);
  }
  return status;
}

}  // namespace kelvorin::engine
