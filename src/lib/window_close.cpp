#include "window_close.hpp"

namespace kelvorin::host {
namespace {

// The page's last writes (autosave, open tabs) are awaited this long at most.
constexpr guint kPageSettleMs = 3000;
// The storage process commits local storage half a second after a write;
// this leaves it room on a busy machine.
constexpr guint kStorageCommitMs = 1200;

constexpr const char* kCloseKey = "kelvorin-orderly-close";

// The page's own hook; a page without it has nothing to write.
constexpr const char* kBeforeCloseScript =
    "if (typeof window.kelvorinBeforeClose === 'function') {"
    "  await Promise.race([window.kelvorinBeforeClose(),"
    "                      new Promise((done) => setTimeout(done, timeoutMs))]);"
    "}"
    "return true;";

// The page's question before anything goes (unsaved edits: 保存 / 保存しない /
// 取り消し); no time limit, since the user is answering it.
constexpr const char* kMayCloseScript =
    "if (typeof window.kelvorinMayClose === 'function') {"
    "  return (await window.kelvorinMayClose()) !== false;"
    "}"
    "return true;";

struct OrderlyClose {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool asking = false;
  bool closing = false;
  bool destroyed = false;
};

void destroy_window(OrderlyClose* close) {
  if (close->destroyed) return;
  close->destroyed = true;
  gtk_widget_destroy(close->window);
}

void on_page_settled(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A page that could not write has told the user itself; the window closes.
  if (value != nullptr) g_object_unref(value);
  g_clear_error(&error);
  destroy_window(static_cast<OrderlyClose*>(data));
}

void close_after_page_writes(OrderlyClose* close) {
  if (close->closing || close->destroyed) return;
  close->closing = true;
  gtk_widget_hide(close->window);
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "timeoutMs", "u", kPageSettleMs);
  webkit_web_view_call_async_javascript_function(close->view, kBeforeCloseScript, -1,
                                                 g_variant_dict_end(&args), nullptr, nullptr,
                                                 nullptr, on_page_settled, close);
}

void on_page_answered(GObject* view, GAsyncResult* result, gpointer data) {
  auto* close = static_cast<OrderlyClose*>(data);
  close->asking = false;
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A page that cannot answer cannot keep anything either: the window closes.
  const bool stay = value != nullptr && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  g_clear_error(&error);
  if (!stay) close_after_page_writes(close);
}

void ask_then_close(OrderlyClose* close) {
  if (close->asking || close->closing || close->destroyed) return;
  close->asking = true;
  webkit_web_view_call_async_javascript_function(close->view, kMayCloseScript, -1, nullptr, nullptr,
                                                 nullptr, nullptr, on_page_answered, close);
}

}  // namespace

void connect_orderly_close(GtkWindow* window, WebKitWebView* view) {
  // Lives until the process ends: a late answer of the page still finds it.
  auto* close = new OrderlyClose{GTK_WIDGET(window), view};
  g_object_set_data(G_OBJECT(window), kCloseKey, close);
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
                     ask_then_close(static_cast<OrderlyClose*>(data));
                     return TRUE;
                   }),
                   close);
  // The web view that asks to close expects to be gone when the signal returns.
  g_signal_connect_swapped(view, "close", G_CALLBACK(destroy_window), close);
  g_signal_connect_swapped(window, "destroy",
                           G_CALLBACK(+[](OrderlyClose* c) { c->destroyed = true; }), close);
}

void close_window_orderly(GtkWidget* window) {
  auto* close = static_cast<OrderlyClose*>(g_object_get_data(G_OBJECT(window), kCloseKey));
  if (close == nullptr) {
    gtk_widget_destroy(window);
    return;
  }
  close_after_page_writes(close);
}

void quit_after_storage_commits() {
  g_timeout_add(
      kStorageCommitMs,
      +[](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace kelvorin::host
