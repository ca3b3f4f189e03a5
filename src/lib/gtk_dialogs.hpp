#pragma once
// Native dialogs: the engine's file chooser, the page's alert and confirm
// prompts, and the save dialog behind downloads.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "host_services.hpp"

namespace kelvorin::host {

class GtkFileDialogs final : public engine::FileDialogs {
 public:
  explicit GtkFileDialogs(GtkWindow* parent) : parent_(parent) {}
  engine::Result<std::optional<std::string>> pick_file(
      const engine::OpenFileRequest& request) override;
  engine::Result<std::optional<std::string>> pick_folder(const std::string& title) override;

 private:
  GtkWindow* parent_;
};

// Main thread only. Shows a save dialog; returns the chosen path.
std::optional<std::string> run_save_dialog(GtkWindow* parent, const std::string& title,
                                           const std::string& suggested_name);

// Answers the page's alert, confirm and prompt with native dialogs.
void connect_script_dialogs(WebKitWebView* view, GtkWindow* parent);

// Saves what the page downloads (links with `download`, blob URLs) where the
// user chooses.
void connect_downloads(WebKitWebContext* context, GtkWindow* parent);

}  // namespace kelvorin::host
