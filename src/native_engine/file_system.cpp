/*
 * Backs the file interface with POSIX calls. Opening a path yields an object that owns the
 * descriptor, answers for the file's kind, size and time, reads from it, and closes it when
 * destroyed. A failed call becomes the system's text for errno, and an open or read interrupted by
 * a signal is started again.
 */
#include "file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvorin::engine {
namespace {

Error system_error(int code) { return error(std::strerror(code)); }

class SystemFile final : public OpenFile {
 public:
  explicit SystemFile(int fd) : fd_(fd) {}
  ~SystemFile() override { ::close(fd_); }  // never retried on EINTR: the descriptor is gone

  // Asks the open descriptor, not the path, so the answer describes the file being read even if
  // the path has since been replaced.
  Result<FileInfo> info() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return system_error(errno);
    FileInfo out;
    out.regular = S_ISREG(st.st_mode);
    out.size = static_cast<std::uint64_t>(st.st_size);
    if (st.st_mtim.tv_sec >= 0) {
      // Nanoseconds are cut to whole milliseconds: 12 s and 345678901 ns give 12345.
      out.modified_ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 +
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec) / 1000000;
    }
    return out;
  }

  Result<std::size_t> read(char* buffer, std::size_t count) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, count);
      // May be fewer than `count` bytes before the end, so only 0 means the end.
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return system_error(errno);
    }
  }

 private:
  int fd_;
};

class SystemFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<OpenFile>> open(const std::string& path) override {
    // O_NONBLOCK keeps a FIFO picked by mistake from blocking the open; it is
    // refused as not a regular file right after.
    for (;;) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (fd >= 0) return std::unique_ptr<OpenFile>(std::make_unique<SystemFile>(fd));
      if (errno != EINTR) return system_error(errno);
    }
  }
};

}  // namespace

std::shared_ptr<FileSystem> system_file_system() {
  static const std::shared_ptr<FileSystem> instance = std::make_shared<SystemFileSystem>();
  return instance;
}

}  // namespace kelvorin::engine
