#pragma once
// What the program's scheme answers for one request: which paths it serves,
// and the headers each answer carries.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvorin::host {

struct ServeOptions {
  // Pages that exist only for the end-to-end tests are served in automation mode only.
  bool automation = false;
};

struct ServedAsset {
  std::string bytes;
  std::string mime_type;
  std::vector<std::pair<std::string, std::string>> headers;
};

// True for the self-check pages the end-to-end tests open.
bool is_test_only_page(std::string_view path);

// The answer for `path` on `host`; nullopt when nothing is served there. Every
// HTML document carries the content policy as a header, which is also what
// lets `frame-ancestors` take effect.
std::optional<ServedAsset> serve_asset(std::string_view host, std::string_view path,
                                       const ServeOptions& options);

}  // namespace kelvorin::host
