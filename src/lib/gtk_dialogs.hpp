#pragma once
// Native dialogs: the engine's file chooser, the page's alert and confirm
// prompts, and the save dialog behind downloads.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "host_services.hpp"

namespace kelvorin::host {

// The engine's file chooser. The dialog runs on the main thread and the
// caller does not wait for it; the answer is handed to `continue_on` (a worker
// of the command pool), as the engine expects.
class GtkFileDialogs final : public engine::FileDialogs {
 public:
  using Continuation = std::function<void(std::function<void()>)>;
  explicit GtkFileDialogs(GtkWindow* parent) : parent_(parent) {}
  // Set once, before the first request.
  void continue_on(Continuation post) { post_ = std::move(post); }
  void request_file(const engine::OpenFileRequest& request,
                    std::function<void(engine::PickedFile)> done) override;
  void request_folder(const std::string& title,
                      std::function<void(engine::PickedFile)> done) override;
  void request_save_path(const std::string& title, const std::string& suggested_name,
                         std::function<void(engine::PickedFile)> done) override;

 private:
  GtkWindow* parent_;
  Continuation post_;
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
