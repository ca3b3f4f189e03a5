#include "git_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// posix_spawn cleans up its own attributes only through these calls.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Redirections, descriptors, folder and signals of the child. Returns the
// first failure's errno value, or 0.
int prepare(SpawnSetup& setup, int out_fd, int err_fd, const std::string& working_directory) {
  posix_spawn_file_actions_t* actions = &setup.actions;
  int failure = 0;
  auto step = [&failure](int rc) {
    if (failure == 0) failure = rc;
  };
  step(posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
  step(posix_spawn_file_actions_adddup2(actions, out_fd, STDOUT_FILENO));
  step(posix_spawn_file_actions_adddup2(actions, err_fd, STDERR_FILENO));
  // Descriptors the host opened without close-on-exec stay out of the child.
  step(posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1));
  step(posix_spawn_file_actions_addchdir_np(actions, working_directory.c_str()));
  // The child starts with no blocked signals and default handlers, whatever
  // the calling thread had (an ignored SIGPIPE would otherwise be inherited).
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  step(posix_spawnattr_setsigmask(&setup.attributes, &none));
  step(posix_spawnattr_setsigdefault(&setup.attributes, &all));
  step(posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  return failure;
}

// Reads both pipes until each reports end of file.
Status drain(UniqueFd& out_fd, UniqueFd& err_fd, ProcessOutcome& outcome) {
  pollfd fds[2] = {{out_fd.get(), POLLIN, 0}, {err_fd.get(), POLLIN, 0}};
  UniqueFd* owners[2] = {&out_fd, &err_fd};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  std::string buffer(64 * 1024, '\0');
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return error(system_error_text(errno));
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      ssize_t got = ::read(fds[k].fd, buffer.data(), buffer.size());
      if (got > 0) {
        sinks[k]->append(buffer.data(), static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got < 0) return error(system_error_text(errno));
      owners[k]->reset();
      fds[k].fd = -1;  // poll skips negative descriptors
      --open;
    }
  }
  return ok_status();
}

Result<int> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return error(system_error_text(errno));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

  SpawnSetup setup;
  if (int rc = prepare(setup, out_pipe->write_end.get(), err_pipe->write_end.get(),
                       spec.working_directory);
      rc != 0) {
    return error(system_error_text(rc));
  }

  std::vector<std::string> argv_strings;
  argv_strings.reserve(spec.arguments.size() + 1);
  argv_strings.push_back(spec.program);
  argv_strings.insert(argv_strings.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<char*> argv = pointers_to(argv_strings);
  std::vector<char*> envp = pointers_to(spec.environment);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, spec.program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                         envp.data());
  // Only the child may hold the write ends, or end of file never comes.
  out_pipe->write_end.reset();
  err_pipe->write_end.reset();
  if (rc != 0) return error(system_error_text(rc));

  ProcessOutcome outcome;
  Status drained = drain(out_pipe->read_end, err_pipe->read_end, outcome);
  // Closing our ends first lets a child that is still writing end by SIGPIPE.
  out_pipe->read_end.reset();
  err_pipe->read_end.reset();
  auto exit_code = wait_for(pid);
  if (!drained) return error(drained.error());
  if (!exit_code) return error(exit_code.error());
  outcome.exit_code = *exit_code;
  return outcome;
}

}  // namespace kelvorin::engine
