/*
 * Answers the web view's file requests with a native GTK dialog. The signal handler picks a file
 * or folder dialog from the request's MIME types, shows it and returns; the response handler later
 * passes the chosen paths to WebKit or cancels. The request is kept alive by a reference between
 * the two.
 */
#include "page_file_chooser.hpp"

#include <string>
#include <vector>

namespace kelvorin::host {
namespace {

constexpr const char* kDirectoryMime = "inode/directory";

bool asks_for_directory(WebKitFileChooserRequest* request) {
  // The list ends with a null entry and may itself be null when the input names no types.
  const gchar* const* types = webkit_file_chooser_request_get_mime_types(request);
  for (; types != nullptr && *types != nullptr; ++types) {
    if (std::string(*types) == kDirectoryMime) return true;
  }
  return false;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f != nullptr; f = f->next) {
      paths.emplace_back(static_cast<const char*>(f->data));
      // The caller owns both the names and the list, so each name is freed once copied.
      g_free(f->data);
    }
    g_slist_free(files);
  }
  // Covers a dismissed dialog and an accepted one that yields no path; either way the request gets
  // an answer.
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(request);
  } else {
    // These pointers borrow from `paths`, which must stay unchanged until WebKit has taken the
    // list. The null marks its end.
    std::vector<const gchar*> list;
    for (const auto& p : paths) list.push_back(p.c_str());
    list.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, list.data());
  }
  // Releases the reference taken before the dialog was shown, and the dialog's own from its
  // creation.
  g_object_unref(request);
  g_object_unref(dialog);
}

gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* parent = static_cast<GtkWindow*>(data);
  const bool directory = asks_for_directory(request);
  // Files below a folder reach the page through the engine's own listing, so
  // only local folders can be chosen.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      directory ? "比較するフォルダを選択" : "比較するファイルを選択", parent,
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      directory ? "選択" : "開く", "キャンセル");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(
      chooser, !directory && webkit_file_chooser_request_get_select_multiple(request));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_object_ref(request);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  // TRUE tells WebKit the request is handled here, which stops its default chooser.
  return TRUE;
}

}  // namespace

void connect_page_file_chooser(WebKitWebView* view, GtkWindow* parent) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), parent);
}

}  // namespace kelvorin::host
