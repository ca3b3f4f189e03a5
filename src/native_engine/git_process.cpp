#include "git_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace kelvorin::engine {
namespace {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  // Not retried on EINTR: on Linux the descriptor is gone either way.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// Both ends close on exec, so a pipe made for one run never leaks into a
// child started at the same moment by another thread, whose end-of-file would
// then wait for the wrong process. Ends are kept above the standard
// descriptors so the child's redirections cannot overwrite one another.
Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return error(system_error_text(errno));
  UniqueFd ends[2] = {UniqueFd(fds[0]), UniqueFd(fds[1])};
  for (UniqueFd& end : ends) {
    if (end.get() > STDERR_FILENO) continue;
    int moved = ::fcntl(end.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return error(system_error_text(errno));
    end.reset(moved);
  }
  return Pipe{std::move(ends[0]), std::move(ends[1])};
}

// The exec interface wants mutable C strings ended by a null pointer; the
// strings stay owned by the caller.
std::vector<char*> pointers_to(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Moves a descriptor above the standard ones, so that the child's
// redirections cannot overwrite one another.
Result<UniqueFd> above_standard(UniqueFd fd) {
  if (fd.get() > STDERR_FILENO) return fd;
  int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return error(system_error_text(errno));
  return UniqueFd(moved);
}

// Process groups of children still running. The parent-death signal reaches
// only the child itself, not what it may have started, so a normal exit
// kills every group still listed. Created once and never destroyed, so that
// the exit handler finds it whatever order static objects go in.
class LiveGroups {
 public:
  static LiveGroups& instance() {
    static LiveGroups* groups = [] {
      auto* made = new LiveGroups;
      std::atexit([] { LiveGroups::instance().kill_all(); });
      return made;
    }();
    return *groups;
  }
  void add(pid_t group) {
    std::lock_guard<std::mutex> lock(mutex_);
    groups_.insert(group);
  }
  // Called before the leader is reaped: until then its id cannot name
  // another process group.
  void remove(pid_t group) {
    std::lock_guard<std::mutex> lock(mutex_);
    groups_.erase(group);
  }

 private:
  void kill_all() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (pid_t group : groups_) ::kill(-group, SIGKILL);
  }
  std::mutex mutex_;
  std::set<pid_t> groups_;
};

// Everything the child needs, made before the fork: after it, in a program
// with other threads, the child may only make async-signal-safe calls.
struct ChildPlan {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* working_directory;
  int in_fd, out_fd, err_fd;  // become 0, 1, 2
  int status_fd;              // receives errno when the child cannot start
  pid_t parent;
  int highest_fd;  // for closing descriptors where close_range is missing
};

[[noreturn]] void fail_in_child(const ChildPlan& plan, int errnum) {
  while (::write(plan.status_fd, &errnum, sizeof errnum) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

void close_from(int first, int last, int highest) {
  if (first > last) return;
  if (::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0) return;
  for (int fd = first; fd <= std::min(last, highest); ++fd) ::close(fd);
}

[[noreturn]] void become_child(const ChildPlan& plan) {
  // A group of its own, so that a time-out can kill whatever it started.
  ::setpgid(0, 0);
  // Killed when the starting thread goes away; if the program is already
  // gone, nobody is waiting for the answer.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_in_child(plan, errno);
  if (::getppid() != plan.parent) ::_exit(127);
  // Default handlers and no blocked signals, whatever the program had (an
  // ignored SIGPIPE would otherwise be inherited).
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::dup2(plan.in_fd, STDIN_FILENO) < 0 || ::dup2(plan.out_fd, STDOUT_FILENO) < 0 ||
      ::dup2(plan.err_fd, STDERR_FILENO) < 0) {
    fail_in_child(plan, errno);
  }
  // Descriptors the host opened without close-on-exec stay out of the child;
  // the status pipe closes itself at exec.
  close_from(STDERR_FILENO + 1, plan.status_fd - 1, plan.highest_fd);
  close_from(plan.status_fd + 1, INT32_MAX, plan.highest_fd);
  if (::chdir(plan.working_directory) != 0) fail_in_child(plan, errno);
  ::execve(plan.program, plan.argv, plan.envp);
  fail_in_child(plan, errno);
}

using SteadyClock = std::chrono::steady_clock;

// Milliseconds to pass to poll: until the deadline, rounded up, or forever.
int poll_timeout(const std::optional<SteadyClock::time_point>& deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT32_MAX));
}

struct Watched {
  UniqueFd fd;
  std::string* sink;  // null for the exit watch (a pidfd)
  bool open;
};

// A pipe's capacity decides how often git stops to wait for us; a larger one
// spares a patch of tens of megabytes thousands of wake-ups. Best effort.
void widen(int fd) {
  constexpr int kPipeBytes = 1 << 20;
  ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}

// Reads every watched descriptor until each has ended, or the deadline
// passes (then `timed_out` is set). Returns the system's text for a failed
// read, or an empty string.
std::string collect(Watched (&watched)[4], const std::optional<SteadyClock::time_point>& deadline,
                    bool& timed_out) {
  std::string buffer(256 * 1024, '\0');
  while (true) {
    pollfd fds[4];
    int open = 0;
    for (int k = 0; k < 4; ++k) {
      if (watched[k].fd.get() < 0) watched[k].open = false;
      fds[k] = {watched[k].open ? watched[k].fd.get() : -1, POLLIN, 0};
      open += watched[k].open;
    }
    if (open == 0) return {};
    if (deadline && SteadyClock::now() >= *deadline) {
      timed_out = true;
      return {};
    }
    if (::poll(fds, 4, poll_timeout(deadline)) < 0) {
      if (errno == EINTR) continue;
      return system_error_text(errno);
    }
    for (int k = 0; k < 4; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      if (watched[k].sink == nullptr) {  // the child has ended
        watched[k].open = false;
        continue;
      }
      ssize_t got = ::read(fds[k].fd, buffer.data(), buffer.size());
      if (got > 0) {
        watched[k].sink->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0) {
        watched[k].open = false;
      } else if (errno != EINTR && errno != EAGAIN) {
        return system_error_text(errno);
      }
    }
  }
}

// strerror_r comes in two shapes; glibc's returns the text, POSIX's fills the buffer.
[[maybe_unused]] const char* error_text_of(int rc, const char* buffer) {
  return rc == 0 ? buffer : "unknown error";
}
[[maybe_unused]] const char* error_text_of(const char* text, const char*) { return text; }

}  // namespace

std::string system_error_text(int errnum) {
  char buffer[256] = {};
  return error_text_of(::strerror_r(errnum, buffer, sizeof buffer), buffer);
}

std::optional<std::string> find_on_search_path(std::string_view name,
                                               std::string_view search_path) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  while (true) {
    std::size_t colon = search_path.find(':');
    std::string_view entry = search_path.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') {
      std::string candidate(entry);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    search_path.remove_prefix(colon + 1);
  }
}

Result<ProcessOutcome> run_process(const ProcessSpec& spec) {
  auto out_pipe = make_pipe();
  if (!out_pipe) return error(out_pipe.error());
  auto err_pipe = make_pipe();
  if (!err_pipe) return error(err_pipe.error());
  auto status_pipe = make_pipe();
  if (!status_pipe) return error(status_pipe.error());
  UniqueFd opened(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (opened.get() < 0) return error(system_error_text(errno));
  auto null_fd = above_standard(std::move(opened));
  if (!null_fd) return error(null_fd.error());
  widen(out_pipe->read_end.get());

  std::vector<std::string> argv_strings;
  argv_strings.reserve(spec.arguments.size() + 1);
  argv_strings.push_back(spec.program);
  argv_strings.insert(argv_strings.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<char*> argv = pointers_to(argv_strings);
  std::vector<char*> envp = pointers_to(spec.environment);
  const long open_max = ::sysconf(_SC_OPEN_MAX);
  const ChildPlan plan{spec.program.c_str(),
                       argv.data(),
                       envp.data(),
                       spec.working_directory.c_str(),
                       null_fd->get(),
                       out_pipe->write_end.get(),
                       err_pipe->write_end.get(),
                       status_pipe->write_end.get(),
                       ::getpid(),
                       static_cast<int>(std::clamp<long>(open_max, 1024, 65536))};
  LiveGroups& live = LiveGroups::instance();

  // No handler of ours may run in the child between fork and exec.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const auto started = SteadyClock::now();
  const pid_t pid = ::fork();
  if (pid == 0) become_child(plan);
  const int fork_errno = errno;
  if (pid > 0) {
    ::setpgid(pid, pid);  // also here, so the group exists before any kill
    live.add(pid);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // Only the child may hold the write ends, or end of file never comes.
  out_pipe->write_end.reset();
  err_pipe->write_end.reset();
  status_pipe->write_end.reset();
  null_fd->reset();
  if (pid < 0) return error(system_error_text(fork_errno));

  std::optional<SteadyClock::time_point> deadline;
  if (spec.time_limit.count() > 0) deadline = started + spec.time_limit;
  ProcessOutcome outcome;
  std::string start_failure;  // the child's errno when it could not start
  // The exit is watched too: a child that closed its output may still run.
  // (Without pidfd_open, before Linux 5.3, the exit is awaited after the
  // output ends, with no limit.)
  UniqueFd exit_watch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  Watched watched[4] = {{std::move(out_pipe->read_end), &outcome.out, true},
                        {std::move(err_pipe->read_end), &outcome.err, true},
                        {std::move(status_pipe->read_end), &start_failure, true},
                        {std::move(exit_watch), nullptr, true}};
  std::string read_failure = collect(watched, deadline, outcome.timed_out);
  if (outcome.timed_out || !read_failure.empty()) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);  // in case it left the group
  }
  // Closing our ends lets anything of the group still writing end by SIGPIPE.
  for (Watched& w : watched) w.fd.reset();

  int status = 0;
  live.remove(pid);
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return error(system_error_text(errno));
  }
  if (start_failure.size() >= sizeof(int)) {
    int errnum = 0;
    std::memcpy(&errnum, start_failure.data(), sizeof errnum);
    return error(system_error_text(errnum));
  }
  if (!read_failure.empty()) return error(read_failure);
  outcome.exit_code = !outcome.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace kelvorin::engine
