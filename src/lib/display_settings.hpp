#pragma once
// How the window paints, read at start from the user's display settings
// ("display.conf" in the program's configuration folder, lines of
// `key=value`, `#` starting a comment). Painting without the web engine's
// compositor keeps the page process far smaller and scrolls long diffs with
// shorter frame gaps on software rendering, so that is the default; the
// compositor can be asked for where a desktop's GPU serves it better.

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::host {

enum class Compositing {
  Never,     // the page is painted directly, without the compositor
  OnDemand,  // the compositor starts when the page asks for it
  Always,    // the compositor always runs
};

struct DisplaySettings {
  Compositing compositing = Compositing::Never;
  // Lines that were not understood, said on standard error, so that a typo is
  // not silently taken for the default.
  std::vector<std::string> problems;
};

DisplaySettings parse_display_settings(std::string_view text);

// The file's name inside the configuration folder.
inline constexpr const char* kDisplaySettingsFile = "display.conf";

}  // namespace kelvorin::host
