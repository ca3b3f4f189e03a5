#pragma once
#include <webkit2/webkit2.h>

#include "served_asset.hpp"

namespace kelvorin::host {
// Serves the embedded view layer under kelvorin://localhost/.
void register_asset_scheme(WebKitWebContext* context, ServeOptions options);
}  // namespace kelvorin::host
