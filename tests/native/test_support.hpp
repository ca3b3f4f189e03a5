#pragma once
// Helpers the native tests share: a temporary folder of their own, whole-file
// reads and writes, the log a stand-in program keeps of its calls, shell
// scripts run with fixed identities (for making repositories with git), a
// gate that holds tasks until a test opens it, and a side of a comparison made
// from bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "git_process.hpp"
#include "line_index.hpp"
#include "result_session.hpp"
#include "text_decoding.hpp"

namespace kelvorin::engine::test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const fs::path& path, const std::string& bytes, bool executable = false) {
  std::ofstream(path, std::ios::binary) << bytes;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
      return;
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A shell line that appends the arguments it is given to `log`, each ended by
// a NUL byte, one call per line; read_call_log reads them back.
inline std::string log_call_line(const fs::path& log) {
  return "printf '%s\\0' \"$@\" >> '" + log.string() + "'; echo >> '" + log.string() + "'\n";
}

inline std::vector<std::vector<std::string>> read_call_log(const fs::path& log) {
  std::vector<std::vector<std::string>> out;
  std::istringstream lines(fs::exists(log) ? read_file(log) : "");
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t nul; (nul = line.find('\0', start)) != std::string::npos; start = nul + 1) {
      args.push_back(line.substr(start, nul - start));
    }
    out.push_back(args);
  }
  return out;
}

// Identities and dates for commits that tests make, so their output is fixed.
inline const std::vector<std::string>& fixed_identity() {
  static const std::vector<std::string> variables = {
      "GIT_AUTHOR_NAME=Tester",
      "GIT_AUTHOR_EMAIL=tester@example.com",
      "GIT_COMMITTER_NAME=Tester",
      "GIT_COMMITTER_EMAIL=tester@example.com",
      "GIT_AUTHOR_DATE=2020-01-02T03:04:05+00:00",
      "GIT_COMMITTER_DATE=2020-01-02T03:04:05+00:00"};
  return variables;
}

// Runs `script` with `set -e` in `dir`; $1, $2, ... are `args`. Fails the
// test with the script's standard error when it does not succeed.
inline ::testing::AssertionResult run_script(const std::string& script,
                                             const std::vector<std::string>& args,
                                             const fs::path& dir,
                                             std::vector<std::string> environment) {
  std::vector<std::string> argv = {"-c", "set -e\n" + script, "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  environment.insert(environment.end(), fixed_identity().begin(), fixed_identity().end());
  auto run = run_process({"/bin/sh", argv, dir.string(), environment});
  if (!run.ok()) return ::testing::AssertionFailure() << run.error() << "\nin script:\n" << script;
  if (run->exit_code != 0) {
    return ::testing::AssertionFailure() << run->err << "\nin script:\n" << script;
  }
  return ::testing::AssertionSuccess();
}

// Blocks every task that passes it until opened (a hung git, a job that will
// not stop); counts how many wait at it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int waiting = 0;
  void pass() {
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  // Until at least `n` tasks wait at the gate.
  void wait_for(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return waiting >= n; });
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex);
    return waiting;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// One side of a comparison, decoded and split as the engine does it.
inline SideText side_of(const std::string& bytes) {
  ByteBuffer buffer;
  EXPECT_TRUE(buffer.append(bytes.data(), bytes.size()));
  SideText side;
  EXPECT_TRUE(decode_text(std::move(buffer), CancelToken(), &side.text));
  EXPECT_EQ(split_lines(side.view(), 1000000, CancelToken(), &side.lines), SplitOutcome::kDone);
  return side;
}

}  // namespace kelvorin::engine::test
