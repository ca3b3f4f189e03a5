#pragma once
// A loopback HTTP server for the tests, on a thread of its own: it answers
// each path with a fixed reply and records every request it receives.

#include <libsoup/soup.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvorin::host::testing {

struct CannedReply {
  unsigned status = 200;
  std::string body;
  std::string content_type = "application/json";
  bool chunked = false;  // no Content-Length
};

struct SeenRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;
  std::string body;
};

class LoopbackServer {
 public:
  LoopbackServer() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    ready_cv_.wait(lock, [this] { return port_ != 0; });
  }
  ~LoopbackServer() {
    g_main_loop_quit(loop_);
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void reply(const std::string& path, CannedReply r) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(r);
  }
  std::vector<SeenRequest> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void run() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, &LoopbackServer::handle, this, nullptr);
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server);
    {
      std::lock_guard lock(mutex_);
      port_ = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    ready_cv_.notify_all();
    g_main_loop_run(loop_);
    g_object_unref(server);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<LoopbackServer*>(data);
    SeenRequest seen{soup_server_message_get_method(msg), path, {}, {}};
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(msg));
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      std::string key(name);
      for (auto& c : key) c = static_cast<char>(g_ascii_tolower(c));
      seen.headers[key] = value;
    }
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    if (body && body->length > 0) seen.body.assign(body->data, static_cast<size_t>(body->length));
    CannedReply r{404, "not found", "text/plain", false};
    {
      std::lock_guard lock(self->mutex_);
      self->seen_.push_back(std::move(seen));
      if (auto it = self->replies_.find(path); it != self->replies_.end()) r = it->second;
    }
    soup_server_message_set_status(msg, r.status, nullptr);
    if (r.chunked) {
      SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
      soup_message_headers_set_encoding(h, SOUP_ENCODING_CHUNKED);
      soup_message_headers_set_content_type(h, r.content_type.c_str(), nullptr);
      SoupMessageBody* out = soup_server_message_get_response_body(msg);
      soup_message_body_append(out, SOUP_MEMORY_COPY, r.body.data(), r.body.size());
      soup_message_body_complete(out);
    } else {
      soup_server_message_set_response(msg, r.content_type.c_str(), SOUP_MEMORY_COPY, r.body.data(),
                                       r.body.size());
    }
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  unsigned port_ = 0;
  std::map<std::string, CannedReply> replies_;
  std::vector<SeenRequest> seen_;
};

}  // namespace kelvorin::host::testing
