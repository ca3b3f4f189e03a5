/*
 * Sorts an address into show, download or refuse; whatever no rule admits is refused.
 */
#include "navigation_rules.hpp"

#include <string>

#include "app_identity.hpp"
#include "served_asset.hpp"

namespace kelvorin::host {

Navigation window_navigation(std::string_view uri, bool automation) {
  const std::string origin = kOrigin;
  // Only blobs of this origin count; a blob of another origin fails the prefix test below and is
  // refused.
  if (uri.starts_with("blob:" + origin + "/") || uri.starts_with("data:")) {
    return Navigation::kDownload;
  }
  if (!uri.starts_with(origin)) return Navigation::kRefuse;
  std::string_view rest = uri.substr(origin.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') {
    return Navigation::kRefuse;  // "kelvorin://localhostile/…" is another host
  }
  // Query and fragment do not affect the choice: the origin followed by "/?a=1#b" leaves the path
  // "/" and is shown.
  std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  if (path.empty() || path == "/" || path == std::string("/") + kEntryDocument) {
    return Navigation::kShow;
  }
  if (automation && is_test_only_page(path)) return Navigation::kShow;
  return Navigation::kRefuse;
}

}  // namespace kelvorin::host
