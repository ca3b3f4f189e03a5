#pragma once
// A file the user chose (the command line, a chooser, a folder pair) that the
// page may save back to: its path stays here, the page holds an identifier.

#include <cstdint>
#include <optional>
#include <string>

#include "text_encoding.hpp"

namespace kelvorin::engine {

// What the file was when the page last had its bytes: a save that finds it
// otherwise would overwrite someone else's change.
struct ChosenFileRead {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint64_t device = 0, inode = 0;
  std::uint64_t hash = 0;  // of the bytes read
  EncodingGuess encoding;
  // The bytes decode without an ill-formed part: the page's text stands for
  // them exactly, so writing it back loses nothing.
  bool exact = true;
};

struct ChosenFileEntry {
  std::string path;
  std::string name;
  std::optional<ChosenFileRead> read;
};

inline constexpr std::size_t kMaxChosenFiles = 512;

}  // namespace kelvorin::engine
