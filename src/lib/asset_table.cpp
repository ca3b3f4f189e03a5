/*
 * Finds an embedded file by its path, decompresses it with Brotli into a fresh string and labels
 * it with a MIME type chosen from the extension. Nothing is cached, so each successful lookup
 * decodes again and the caller owns the bytes.
 */
#include "asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

namespace kelvorin::host {
namespace {

std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/c" has its dot at 2 and slash at 4, so
  // it has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

}  // namespace

std::string mime_type_for(std::string_view path) {
  struct Row {
    const char* ext;
    const char* mime;
  };
  static constexpr Row kTypes[] = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"ico", "image/x-icon"},
      {"jpg", "image/jpeg"},
      {"webp", "image/webp"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"otf", "font/otf"},
      {"ttf", "font/ttf"},
      {"txt", "text/plain; charset=utf-8"},
      {"wasm", "application/wasm"},
  };
  std::string ext(extension_of(path));
  // Only ASCII capitals are folded, whatever the locale: 'P' (80) becomes 'p' (112), so "PNG"
  // matches the "png" row.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  for (const auto& row : kTypes) {
    if (ext == row.ext) return row.mime;
  }
  return "application/octet-stream";
}

std::optional<Asset> find_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  const AssetEntry* begin = kAssetEntries;
  const AssetEntry* end = kAssetEntries + kAssetEntryCount;
  // The generator writes entries sorted by path.
  auto it = std::lower_bound(begin, end, path, [](const AssetEntry& e, std::string_view p) {
    return std::string_view(e.path) < p;
  });
  // The search yields the first entry not less than the path, which may be a different file, so
  // equality is checked too.
  if (it == end || std::string_view(it->path) != path) return std::nullopt;

  Asset asset;
  asset.bytes.resize(it->size);
  // Goes in as the buffer's capacity and comes back as the number of bytes written; a count short
  // of the recorded size is rejected below.
  size_t decoded = it->size;
  auto status = BrotliDecoderDecompress(it->compressed_size, asset_blob() + it->offset, &decoded,
                                        reinterpret_cast<uint8_t*>(asset.bytes.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != it->size) return std::nullopt;
  asset.mime_type = mime_type_for(path);
  return asset;
}

}  // namespace kelvorin::host
