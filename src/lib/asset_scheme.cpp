#include "asset_scheme.hpp"

#include <string>

#include "app_identity.hpp"
#include "served_asset.hpp"

namespace kelvorin::host {
namespace {

void fail(WebKitURISchemeRequest* request) {
  GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, err);
  g_error_free(err);
}

// The window's own document, asked for at an address that names no asset (a
// path or an escape that script in the page put into its location): the
// entry document is served in its place, so a reload shows the intake rather
// than an empty window. Other requests for unknown paths get nothing.
bool is_window_document(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* shown = view ? webkit_web_view_get_uri(view) : nullptr;
  return shown != nullptr && std::string(shown) == webkit_uri_scheme_request_get_uri(request);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* options = static_cast<const ServeOptions*>(data);
  // Escapes are left as they are, and a malformed one is no reason to refuse:
  // no asset path has any, so such a path is simply not found.
  GUri* uri =
      g_uri_parse(webkit_uri_scheme_request_get_uri(request),
                  static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
  if (uri == nullptr) return fail(request);
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  auto asset = serve_asset(host, g_uri_get_path(uri), *options);
  g_uri_unref(uri);
  if (!asset && is_window_document(request)) {
    asset = serve_asset(host, std::string("/") + kEntryDocument, *options);
  }
  if (!asset) return fail(request);

  auto* bytes = new std::string(std::move(asset->bytes));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_content_type(response, asset->mime_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : asset->headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, ServeOptions options) {
  webkit_web_context_register_uri_scheme(context, kScheme, on_request, new ServeOptions(options),
                                         [](gpointer p) { delete static_cast<ServeOptions*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace kelvorin::host
