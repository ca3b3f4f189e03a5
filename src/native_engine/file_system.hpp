#pragma once
// The few file system calls the engine makes, behind an interface so tests
// can make any of them fail. Errors carry only the system's message.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "result.hpp"

namespace kelvorin::engine {

struct FileInfo {
  bool regular = false;
  std::uint64_t size = 0;
  // Milliseconds since 1970-01-01 UTC; none before the epoch or when unknown.
  std::optional<std::int64_t> modified_ms;
};

class OpenFile {
 public:
  virtual ~OpenFile() = default;
  virtual Result<FileInfo> info() = 0;
  // Reads up to `count` bytes; 0 at the end of the file.
  virtual Result<std::size_t> read(char* buffer, std::size_t count) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Result<std::unique_ptr<OpenFile>> open(const std::string& path) = 0;
};

// The operating system's files.
std::shared_ptr<FileSystem> system_file_system();

}  // namespace kelvorin::engine
