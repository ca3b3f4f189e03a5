#include "engine_ids.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <random>

namespace kelvorin::engine {

std::string new_identifier(std::string_view prefix) {
  // std::random_device draws from the kernel here; one device shared under a
  // lock is enough for the handful of identifiers a session makes.
  static std::mutex mutex;
  static std::random_device device;
  std::array<std::uint8_t, 16> bytes;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t k = 0; k < bytes.size(); k += 4) {
      const std::uint32_t r = device();
      for (std::size_t b = 0; b < 4; ++b) bytes[k + b] = static_cast<std::uint8_t>(r >> (8 * b));
    }
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(prefix);
  id.push_back('-');
  for (std::uint8_t b : bytes) {
    id.push_back(kHex[b >> 4]);
    id.push_back(kHex[b & 0x0F]);
  }
  return id;
}

}  // namespace kelvorin::engine
