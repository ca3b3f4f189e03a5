#pragma once
// Closing the window without losing the last edits. The web engine's storage
// process commits the page's writes a short while after they are made, and it
// ends with this process: so the process stays a moment after its window has
// gone. Closing from the window's own button first lets the page write what it
// still holds (the window is hidden meanwhile, so it closes as usual to the
// user).

#include <webkit2/webkit2.h>

namespace kelvorin::host {

// The close button waits for the page's last writes; window.close() and an
// automation session's close take the window away at once.
void connect_orderly_close(GtkWindow* window, WebKitWebView* view);

// Closes a window set up with connect_orderly_close as its close button does.
void close_window_orderly(GtkWidget* window);

// Ends the event loop once the storage process has committed what the page wrote.
void quit_after_storage_commits();

}  // namespace kelvorin::host
