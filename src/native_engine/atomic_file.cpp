/*
 * Writes or copies a whole file by filling a temporary file in the target's folder and renaming it
 * into place. The public functions differ only in how they find the folder and produce the bytes;
 * `place` does the rest through a fill callback. Its order matters: content, then mode and time,
 * then sync and close, and only then the rename, so the target's name never points to a
 * half-written file. Until the rename succeeds, a failure after creation removes the temporary
 * file.
 */
#include "atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace kelvorin::engine {
namespace {

// Owns one descriptor and closes it on every way out; -1 means it holds none. Not copyable, since
// two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor over unclosed. `place` uses this to call close itself and see its result,
  // and the destructor then finds -1.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    reset();
    fd_ = fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The default argument reads errno at each call, so call this right after the failing system call,
// before anything else can change errno.
AtomicFailure failure(AtomicStep step, int code = errno) { return {step, code}; }

// The mask can only be read by setting it, hence the second call to put it back. A mask of 022
// gives 0644.
mode_t default_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A name no other writer uses: hidden, marked as ours, with random letters.
// O_EXCL makes a clash an error we retry rather than a shared file.
std::string temp_name(const std::string& name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Cutting the name at 200 bytes keeps the result within 1 + 200 + 10 + 10 = 221 bytes, below the
  // usual limit of 255.
  std::string out = "." + name.substr(0, 200) + ".kelvorin-";
  for (int i = 0; i < 10; ++i) out += kLetters[random() % (sizeof kLetters - 1)];
  return out;
}

// A write may take only part of the data, so it continues with the rest; an interrupted call is
// repeated.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Fills the new file; returns the failure of the first step that failed.
template <class Fill>
AtomicOutcome place(int folder_fd, const std::string& name, const AtomicOptions& options,
                    Fill fill) {
  mode_t mode = 0;
  if (options.mode) {
    mode = *options.mode;
  } else {
    // Looks at the name itself, not through a symbolic link: the rename replaces the link, so
    // neither its mode nor its target's is taken over.
    struct stat st {};
    mode = ::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
               ? st.st_mode & 07777
               : default_mode();
  }
  std::string temp;
  Fd file;
  for (int attempt = 0; attempt < 16 && file.get() < 0; ++attempt) {
    temp = temp_name(name);
    // Created as 0600 so that nobody else can open the content before the final mode is set.
    file.reset(::openat(folder_fd, temp.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0 && errno != EEXIST) return failure(AtomicStep::kCreate);
  }
  if (file.get() < 0) return failure(AtomicStep::kCreate, EEXIST);
  // The failure passed in already holds its errno, so the close and unlink here cannot overwrite
  // it.
  auto undo = [&](AtomicFailure f) -> AtomicOutcome {
    file.reset();
    ::unlinkat(folder_fd, temp.c_str(), 0);
    return f;
  };
  if (auto filled = fill(file.get())) return undo(*filled);
  if (::fchmod(file.get(), mode) != 0) return undo(failure(AtomicStep::kSetMode));
  // Set after the fill, because each write would move the modification time to now.
  if (options.modified) {
    const std::array<struct timespec, 2> times{*options.modified, *options.modified};
    if (::futimens(file.get(), times.data()) != 0) return undo(failure(AtomicStep::kSetTime));
  }
  if (::fsync(file.get()) != 0) return undo(failure(AtomicStep::kSync));
  // close can report a delayed write error (network file systems).
  if (::close(file.release()) != 0) return undo(failure(AtomicStep::kWrite));
  int renamed = 0;
  if (options.replace) {
    renamed = ::renameat(folder_fd, temp.c_str(), folder_fd, name.c_str());
  } else {
    renamed = ::renameat2(folder_fd, temp.c_str(), folder_fd, name.c_str(), RENAME_NOREPLACE);
    // After a successful link both names lead to the same file, so the temporary one is dropped. A
    // failed link goes on to `undo` like a failed rename.
    if (renamed != 0 && errno == EINVAL) {
      // A file system without the flag: a hard link fails the same way on an
      // existing name.
      renamed = ::linkat(folder_fd, temp.c_str(), folder_fd, name.c_str(), 0);
      if (renamed == 0) ::unlinkat(folder_fd, temp.c_str(), 0);
    }
  }
  if (renamed != 0) return undo(failure(AtomicStep::kRename));
  // The rename is in place; a folder that cannot be synced only loses
  // durability, not the file, so it is not reported as a failed save.
  ::fsync(folder_fd);
  return std::nullopt;
}

}  // namespace

std::string AtomicFailure::os_message() const { return std::strerror(os_error); }

AtomicOutcome write_file_atomically_at(int folder_fd, const std::string& name,
                                       std::string_view bytes, const AtomicOptions& options) {
  return place(folder_fd, name, options, [&](int fd) -> AtomicOutcome {
    if (!write_all(fd, bytes.data(), bytes.size())) return failure(AtomicStep::kWrite);
    return std::nullopt;
  });
}

AtomicOutcome write_file_atomically(const std::string& path, std::string_view bytes,
                                    const AtomicOptions& options) {
  // "/a" splits into "/" and "a", "notes.txt" into "." and itself. "dir/" leaves no name and is
  // refused as a directory.
  const auto slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return AtomicFailure{AtomicStep::kCreate, EISDIR};
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return failure(AtomicStep::kOpenFolder);
  return write_file_atomically_at(dir.get(), name, bytes, options);
}

AtomicOutcome copy_file_atomically_at(int source_fd, int folder_fd, const std::string& name,
                                      AtomicOptions options) {
  struct stat st {};
  if (::fstat(source_fd, &st) != 0) return failure(AtomicStep::kReadSource);
  // Set before `place` runs, so the source's mode wins over that of a file being replaced.
  if (!options.mode) options.mode = st.st_mode & 07777;
  if (!options.modified) options.modified = st.st_mtim;
  return place(folder_fd, name, options, [&](int fd) -> AtomicOutcome {
    std::array<char, 1 << 16> buffer{};
    for (off_t offset = 0;;) {
      // Reads at an explicit offset, so the source's own file position is neither used nor moved.
      const ssize_t n = ::pread(source_fd, buffer.data(), buffer.size(), offset);
      if (n < 0) {
        if (errno == EINTR) continue;
        return failure(AtomicStep::kReadSource);
      }
      if (n == 0) return std::nullopt;
      if (!write_all(fd, buffer.data(), static_cast<std::size_t>(n))) {
        return failure(AtomicStep::kWrite);
      }
      offset += n;
    }
  });
}

}  // namespace kelvorin::engine
