#pragma once
#include <webkit2/webkit2.h>

namespace kelvorin::host {
// Serves the embedded view layer under kelvorin://localhost/.
void register_asset_scheme(WebKitWebContext* context);
}  // namespace kelvorin::host
