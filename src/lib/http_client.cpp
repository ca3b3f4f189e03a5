/*
 * Performs blocking HTTP transfers through libsoup and turns each one into either a response or a
 * failure kind with a Japanese message. The calling thread does the whole transfer. What calls
 * share is a map from request id to cancellable, guarded by a mutex: send enters the id before it
 * connects and removes it afterwards, and cancel, called from another thread meanwhile, makes the
 * blocked send end with an error.
 */
#include "http_client.hpp"

#include <libsoup/soup.h>

namespace kelvorin::host {
namespace {

constexpr const char* kNetworkError = "ネットワークエラー";

// The response stays empty, and that is what marks a failure; the failure field alone cannot,
// since it defaults to kNetwork.
HttpOutcome failure(HttpFailure kind, std::string message) {
  HttpOutcome out;
  out.failure = kind;
  out.message = std::move(message);
  return out;
}

HttpOutcome from_error(GError* e) {
  const bool cancelled = g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  std::string detail = e->message ? e->message : "";
  g_error_free(e);
  if (cancelled) return failure(HttpFailure::kCancelled, "キャンセルしました");
  return failure(HttpFailure::kNetwork, detail.empty()
                                            ? kNetworkError
                                            : std::string(kNetworkError) + "（" + detail + "）");
}

}  // namespace

HttpOutcome HttpClient::send(const HttpRequest& request, const std::string& request_id,
                             const HttpProgress& progress) {
  GUri* uri =
      g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
  if (!uri) return failure(HttpFailure::kNetwork, "接続先のアドレスが正しくありません。");
  SoupMessage* message = soup_message_new_from_uri(request.method.c_str(), uri);
  g_uri_unref(uri);
  if (!message) return failure(HttpFailure::kNetwork, "接続先のアドレスが正しくありません。");
  if (!request.follow_redirects) soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  for (const auto& [name, value] : request.headers) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  // An empty string still counts as a body; only nullopt sends none. It is set after the headers,
  // so its content type replaces a Content-Type given there.
  if (request.body) {
    GBytes* bytes = g_bytes_new(request.body->data(), request.body->size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    g_bytes_unref(bytes);
  }

  GCancellable* cancellable = g_cancellable_new();
  if (!request_id.empty()) {
    std::lock_guard lock(mutex_);
    // A second request under the same id replaces the first: the page moved on.
    if (auto it = running_.find(request_id); it != running_.end()) {
      g_cancellable_cancel(it->second);
      g_object_unref(it->second);
    }
    // The map holds a reference of its own, so cancel can use the object as long as the entry
    // exists.
    running_[request_id] = G_CANCELLABLE(g_object_ref(cancellable));
  }

  SoupSession* session = soup_session_new();
  soup_session_set_timeout(session, request.timeout_seconds);
  soup_session_set_user_agent(session, "kelvorin/" KELVORIN_VERSION);

  HttpOutcome outcome;
  GError* e = nullptr;
  GInputStream* in = soup_session_send(session, message, cancellable, &e);
  if (!in) {
    outcome = from_error(e);
  } else {
    std::optional<std::uint64_t> total;
    SoupMessageHeaders* response_headers = soup_message_get_response_headers(message);
    if (soup_message_headers_get_encoding(response_headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      total = static_cast<std::uint64_t>(soup_message_headers_get_content_length(response_headers));
    }
    HttpResponse response;
    // An error status such as 404 is still a response, not a failure.
    response.status = soup_message_get_status(message);
    char buffer[64 * 1024];
    bool done = false;
    if (progress) progress(0, total);
    while (!done) {
      gssize n = g_input_stream_read(in, buffer, sizeof buffer, cancellable, &e);
      if (n < 0) {
        outcome = from_error(e);
        break;
      }
      // Zero marks the end of the body. Only here does the response reach the outcome, so a read
      // that fails or is cancelled hands out no partial body.
      if (n == 0) {
        outcome.response = std::move(response);
        done = true;
        break;
      }
      // Checked before appending, so the body never exceeds the limit: at the default 4194304, a
      // body of 4194300 bytes can take 4 more, but 5 stop the transfer.
      if (response.body.size() + static_cast<std::size_t>(n) > request.max_bytes) {
        outcome = failure(HttpFailure::kTooLarge, "応答が大きすぎるため受け取りを中止しました。");
        break;
      }
      response.body.append(buffer, static_cast<std::size_t>(n));
      if (progress) progress(response.body.size(), total);
    }
    g_input_stream_close(in, nullptr, nullptr);
    g_object_unref(in);
  }

  g_object_unref(session);
  g_object_unref(message);
  if (!request_id.empty()) {
    std::lock_guard lock(mutex_);
    // A newer request under the same id may have put its own cancellable here; comparing the
    // pointers leaves that entry alone.
    if (auto it = running_.find(request_id); it != running_.end() && it->second == cancellable) {
      g_object_unref(it->second);
      running_.erase(it);
    }
  }
  g_object_unref(cancellable);
  return outcome;
}

void HttpClient::cancel(const std::string& request_id) {
  std::lock_guard lock(mutex_);
  if (auto it = running_.find(request_id); it != running_.end()) g_cancellable_cancel(it->second);
}

}  // namespace kelvorin::host
