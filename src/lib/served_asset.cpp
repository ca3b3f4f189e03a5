/*
 * Answers a request by refusing foreign hosts and, outside automation, test pages, then looking
 * the path up in the asset table and attaching headers.
 */
#include "served_asset.hpp"

#include "asset_table.hpp"
#include "content_policy.hpp"

namespace kelvorin::host {

bool is_test_only_page(std::string_view path) { return path.starts_with("/diagnostics/"); }

std::optional<ServedAsset> serve_asset(std::string_view host, std::string_view path,
                                       const ServeOptions& options) {
  // Only our own host is served; the path alone picks the asset.
  if (host != "localhost") return std::nullopt;
  if (is_test_only_page(path) && !options.automation) return std::nullopt;
  auto asset = find_asset(path);
  if (!asset) return std::nullopt;
  // The asset is moved from here, so the lines below read the type from out.
  ServedAsset out{std::move(asset->bytes), std::move(asset->mime_type), {}};
  out.headers.emplace_back("Content-Type", out.mime_type);
  out.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // A prefix test, so "text/html; charset=utf-8" gets the policy too.
  if (out.mime_type.starts_with("text/html")) {
    out.headers.emplace_back("Content-Security-Policy", content_security_policy());
  }
  return out;
}

}  // namespace kelvorin::host
