#pragma once
// The page's own file inputs: <input type=file> opens the desktop's file
// chooser, and an input asking for "inode/directory" (webkitdirectory) a
// folder chooser whose folder the engine hands over with every file below it.

#include <webkit2/webkit2.h>

namespace kelvorin::host {

void connect_page_file_chooser(WebKitWebView* view, GtkWindow* parent);

}  // namespace kelvorin::host
