/*
 * Shows the native dialogs for choosing files, for the page's script dialogs and for downloads.
 * The request_ methods do not wait for the user: each packs `done` into a PickState, builds its
 * dialog on the main thread and leaves the answer to on_pick_response, which sends it on through
 * `post`. run_save_dialog and the script dialogs wait in a nested main loop instead, so their
 * answer is ready before the WebKit signal handler returns.
 */
#include "gtk_dialogs.hpp"

#include <memory>

#include "main_thread.hpp"

namespace kelvorin::host {
namespace {

// Travels as the signal's user data. It carries `post` along with `done`, so the response handler
// needs no pointer back to GtkFileDialogs.
struct PickState {
  std::function<void(engine::PickedFile)> done;
  GtkFileDialogs::Continuation post;
};

// Three outcomes: an empty optional when the user cancelled, a path, or an error for an accepted
// item without a local path. Cancelling is therefore not an error to the caller.
engine::PickedFile chosen_file(GtkFileChooser* chooser, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::optional<std::string>();
  if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
    std::optional<std::string> out{std::string(path)};
    g_free(path);
    return out;
  }
  // Items outside the local file system (a network location) have no path.
  gchar* uri = gtk_file_chooser_get_uri(chooser);
  std::string reason = uri ? std::string(uri) + " はローカルファイルではありません"
                           : std::string("選択された項目がありません");
  g_free(uri);
  return engine::error(reason);
}

void on_pick_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back the state allocated by the request_ method, so it is freed on every way out. This
  // holds only if the handler runs once per dialog.
  std::unique_ptr<PickState> state(static_cast<PickState*>(data));
  engine::PickedFile chosen = chosen_file(GTK_FILE_CHOOSER(dialog), response);
  // Drops the reference from gtk_file_chooser_native_new, which kept the dialog alive while it was
  // open. The choice has to be read before this.
  g_object_unref(dialog);
  // Registering the file opens it: that is work for a worker, not for the UI thread.
  state->post([done = std::move(state->done), chosen = std::move(chosen)] { done(chosen); });
}

}  // namespace

void GtkFileDialogs::request_file(const engine::OpenFileRequest& request,
                                  std::function<void(engine::PickedFile)> done) {
  auto* state = new PickState{std::move(done), post_};
  // The request is copied into the task, because the caller's reference may be gone by the time
  // the main thread gets to it.
  run_on_main([this, request, state] {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "開く", "キャンセル");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
    // Remote items stay selectable, so that chosen_file can explain the refusal instead of the
    // dialog hiding them.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), FALSE);
    for (const auto& f : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& pattern : f.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_pick_response), state);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

void GtkFileDialogs::request_folder(const std::string& title,
                                    std::function<void(engine::PickedFile)> done) {
  auto* state = new PickState{std::move(done), post_};
  run_on_main([this, title, state] {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "選択", "キャンセル");
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), FALSE);
    // Opened on "Recent", a folder chooser has nothing to select and its
    // accept button stays off even for a typed path; start in a real folder.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_pick_response), state);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

void GtkFileDialogs::request_save_path(const std::string& title, const std::string& suggested_name,
                                       std::function<void(engine::PickedFile)> done) {
  auto* state = new PickState{std::move(done), post_};
  run_on_main([this, title, suggested_name, state] {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "保存", "キャンセル");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK asks before an existing file is chosen, so a path that reaches `done` has already been
    // confirmed for overwriting.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, FALSE);
    if (!suggested_name.empty()) gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // The answer is written by a worker: a large file must not stall the window.
    g_signal_connect(dialog, "response", G_CALLBACK(on_pick_response), state);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

// Blocks until the user answers, while the nested loop keeps handling other events; call it on the
// main thread only. An empty result means cancelled, or accepted without a local path, and callers
// cannot tell the two apart.
std::optional<std::string> run_save_dialog(GtkWindow* parent, const std::string& title,
                                           const std::string& suggested_name) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "保存", "キャンセル");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!suggested_name.empty()) gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
  std::optional<std::string> out;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
      out = path;
      g_free(path);
    }
  }
  g_object_unref(dialog);
  return out;
}

namespace {

// TRUE tells WebKit that the dialog has been dealt with, FALSE leaves it to WebKit's own. The
// dialogs here are run to their end first, so the page's script goes on only after the user has
// answered.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* parent = static_cast<GtkWindow*>(data);
  const gchar* message = webkit_script_dialog_get_message(dialog);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: {
      // The message goes in as an argument to "%s", because the page's text may contain percent
      // signs that would otherwise be read as formats.
      GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                              GTK_BUTTONS_OK, "%s", message);
      gtk_window_set_title(GTK_WINDOW(box), "kelvorin");
      gtk_dialog_run(GTK_DIALOG(box));
      gtk_widget_destroy(box);
      return TRUE;
    }
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: {
      GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                              GTK_BUTTONS_NONE, "%s", message);
      gtk_window_set_title(GTK_WINDOW(box), "kelvorin");
      gtk_dialog_add_buttons(GTK_DIALOG(box), "キャンセル", GTK_RESPONSE_CANCEL, "OK",
                             GTK_RESPONSE_OK, nullptr);
      gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
      // Closing the box or pressing Escape gives a response other than OK, so it counts as a
      // refusal.
      gboolean ok = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_OK;
      gtk_widget_destroy(box);
      webkit_script_dialog_confirm_set_confirmed(dialog, ok);
      return TRUE;
    }
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return FALSE;  // the engine's own prompt is fine; the page does not use it
  }
  return FALSE;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* parent = static_cast<GtkWindow*>(data);
  // With no suggested name the empty string is passed, and run_save_dialog then leaves the name
  // field as it is.
  auto path = run_save_dialog(parent, "名前を付けて保存", suggested ? suggested : "");
  if (!path) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The save dialog has already asked about replacing the file; without this WebKit would fail the
  // download when the file exists.
  webkit_download_set_allow_overwrite(download, TRUE);
  // This API generation takes the destination as a file URI.
  gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  // A path that cannot be written as a URI leaves no destination to set, so the download ends as
  // if cancelled.
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  // The destination is asked for on each download object, not on the context, so the handler is
  // connected as each one starts. `data` is still the parent window.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

}  // namespace

// The window is passed on as a bare pointer, so it must live as long as the view can raise
// dialogs.
void connect_script_dialogs(WebKitWebView* view, GtkWindow* parent) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), parent);
}

void connect_downloads(WebKitWebContext* context, GtkWindow* parent) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), parent);
}

}  // namespace kelvorin::host
