#pragma once
// The view layer's files, compressed into the executable at build time.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::host {

struct AssetEntry {
  const char* path;  // absolute, such as "/index.html"
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;
};

extern const AssetEntry kAssetEntries[];
extern const std::size_t kAssetEntryCount;
const unsigned char* asset_blob();

struct Asset {
  std::string bytes;
  std::string mime_type;
};

// Looks a request path up ("/" means the entry document); nullopt when absent.
std::optional<Asset> find_asset(std::string_view path);

std::string mime_type_for(std::string_view path);

}  // namespace kelvorin::host
