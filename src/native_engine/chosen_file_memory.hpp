#pragma once
// The files the page may save back to, kept across restarts under the
// identifiers it was handed, so that a tab restored with unsaved edits still
// saves to its file. Each record keeps what the file was when the page last
// read or saved it; a save checks the file on disk against that, as it does
// within one run, so a file changed while the program was closed is the
// save's question, not an overwrite.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chosen_file_entry.hpp"

namespace kelvorin::engine {

inline constexpr std::size_t kMaxRememberedChosenFiles = 128;

class ChosenFileMemory {
 public:
  // `file` holds the record; a missing or unreadable one starts empty.
  explicit ChosenFileMemory(std::string file);

  // Keeps `entry` under `file_id` as the newest record (only one that the
  // page has read: there is nothing to check a save against otherwise); the
  // oldest records are forgotten past the limit. Written at once.
  void keep(const std::string& file_id, const ChosenFileEntry& entry);
  void forget(const std::string& file_id);
  std::optional<ChosenFileEntry> find(const std::string& file_id) const;

 private:
  void write() const;

  mutable std::mutex mutex_;
  std::string file_;
  std::vector<std::pair<std::string, ChosenFileEntry>> files_;  // oldest first
};

}  // namespace kelvorin::engine
