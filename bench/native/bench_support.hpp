#pragma once
// What the native benchmarks share: the smoke size, the text the bridge sends,
// the clock, this process's memory, a job's final status, and running a child
// process with its time and peak memory.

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
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host_services.hpp"
#include "json.hpp"

extern char** environ;

namespace kelvorin::engine {

// KELVORIN_BENCH_SMOKE=1 runs every benchmark once at a tiny size, so that a
// broken one fails the test run; its figures then say nothing.
inline bool bench_smoke() {
  const char* value = std::getenv("KELVORIN_BENCH_SMOKE");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// What the bridge sends for a result: a pre-written page as its text, any
// other value serialised (answer_for in the host's command dispatch).
inline std::string bridge_text(const Json& value) {
  if (auto text = prewritten_text(value)) return std::string(*text);
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

using BenchClock = std::chrono::steady_clock;

inline double seconds_since(BenchClock::time_point start) {
  return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
inline std::uint64_t status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) {
      return std::strtoull(line.c_str() + length, nullptr, 10);
    }
  }
  return 0;
}

inline std::uint64_t peak_rss_kib() { return status_kib("VmHWM:"); }

// A command's answer; a benchmark cannot go on without it.
inline Json must(const Result<Json>& r) {
  if (!r) {
    std::fprintf(stderr, "command failed: %s\n", r.error().c_str());
    std::exit(2);
  }
  return *r;
}

// The last status event of a job or session: completed, failed or cancelled.
class FinalPhase final : public EventSink {
 public:
  void emit(std::string_view, const Json& status) override {
    const auto& phase = status["phase"].get_ref<const std::string&>();
    if (phase == "completed" || phase == "failed" || phase == "cancelled") {
      std::lock_guard<std::mutex> lock(mutex_);
      final_ = status;
      changed_.notify_all();
    }
  }
  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    final_ = Json();
  }
  Json wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !final_.is_null(); });
    return final_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Json final_;
};

struct Spawned {
  double seconds = 0;
  long peak_kib = 0;  // the child's own (wait4), whatever ran before it
  std::string out;
  int status = 0;
};

// Runs a program, capturing what it prints when `capture` is set, otherwise
// sending it to `output`.
inline Spawned spawn(const std::vector<std::string>& argv, bool capture,
                     const std::string& output = "/dev/null") {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Spawned result;
  const auto start = BenchClock::now();
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run %s\n", args[0]);
    std::exit(2);
  }
  ::close(pipe_fds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, got);
  ::close(pipe_fds[0]);
  struct rusage usage {};
  ::wait4(pid, &result.status, 0, &usage);
  result.seconds = seconds_since(start);
  result.peak_kib = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

}  // namespace kelvorin::engine
