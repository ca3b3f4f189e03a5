#pragma once
// Where the window may go. It shows the application's document and nothing
// else: what the page made itself (blob: and data: URLs) is saved as a
// download, anything else is refused.

#include <string_view>

namespace kelvorin::host {

enum class Navigation { kShow, kDownload, kRefuse };

// For a navigation of the window (or a request for a new one) to `uri`.
// Under automation the self-check pages the end-to-end tests open are shown too.
Navigation window_navigation(std::string_view uri, bool automation);

}  // namespace kelvorin::host
