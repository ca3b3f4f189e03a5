#pragma once
// The files the user picked, kept across restarts under tokens, so that a tab
// of large texts can open the same files again. The page keeps only a token;
// it never names a path itself, so it can reopen what the user chose and
// nothing else.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvorin::engine {

inline constexpr std::size_t kMaxRememberedPicks = 64;

class PickMemory {
 public:
  // `file` holds the record; a missing or unreadable file starts empty.
  explicit PickMemory(std::string file);

  // A token for `path`, the same one for a path already remembered; the
  // record is written at once. The oldest picks are forgotten past the limit.
  std::string remember(const std::string& path);

  std::optional<std::string> path_of(const std::string& token) const;

 private:
  void write() const;

  mutable std::mutex mutex_;
  std::string file_;
  std::vector<std::pair<std::string, std::string>> picks_;  // token, path; oldest first
};

}  // namespace kelvorin::engine
