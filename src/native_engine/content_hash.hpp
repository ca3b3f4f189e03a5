#pragma once
// The 64-bit FNV-1a hash by which a file's bytes are told from what they were
// when read: beside the size, time and inode it catches a change that keeps
// all three. Nobody chooses a file's bytes to fool it, so a fast hash serves.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvorin::engine {

inline constexpr std::uint64_t kContentHashStart = 14695981039346656037ull;

// Continues `h` over `bytes`, so a file read in pieces hashes as a whole.
constexpr std::uint64_t content_hash(std::string_view bytes, std::uint64_t h = kContentHashStart) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace kelvorin::engine
