#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test
// program itself: dropping the power to write anywhere (a root test run
// would otherwise write into read-only folders), mounting a tiny file system,
// lowering the file size limit. The child answers a line of text: empty when
// its checks held, "skip: why" when the machine cannot do it, else the fault.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace kelvorin::engine::test {

inline std::string run_in_child(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "cannot make a pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "cannot fork";
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string answer;
    try {
      answer = body();
    } catch (const std::exception& e) {
      answer = std::string("the child threw: ") + e.what();
    } catch (...) {
      answer = "the child threw";
    }
    const char* p = answer.data();
    std::size_t left = answer.size();
    while (left > 0) {
      const ssize_t n = ::write(pipe_fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "the child died: " + answer;
  return answer;
}

inline bool write_text(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In the child: from here on permissions hold as for an ordinary user. A new
// user namespace without a mapping keeps the same user id but no power over
// the files outside it.
inline std::string drop_file_powers() {
  if (::unshare(CLONE_NEWUSER) == 0) return "";
  if (::geteuid() != 0) return "";  // an ordinary user already
  return "skip: no user namespaces, and root writes into read-only folders";
}

// In the child: mounts an empty tmpfs of `bytes` over `where`, in a mount
// namespace of its own so that nobody else ever sees it.
inline std::string mount_small_tmpfs(const std::string& where, std::size_t bytes) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWNS) != 0) return "skip: cannot make a mount namespace";
  } else {
    write_text("/proc/self/setgroups", "deny");
    if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "skip: cannot map the user into its namespace";
    }
  }
  ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return "skip: cannot mount a small tmpfs";
  }
  return "";
}

}  // namespace kelvorin::engine::test

// Runs `body` in a child and fails or skips the test as it answers.
#define EXPECT_CHILD(...)                                                            \
  do {                                                                               \
    const std::string answer_ = ::kelvorin::engine::test::run_in_child(__VA_ARGS__); \
    if (answer_.rfind("skip: ", 0) == 0) GTEST_SKIP() << answer_;                    \
    EXPECT_EQ(answer_, "");                                                          \
  } while (false)
