/*
 * Registers the page's commands for the API key, AI requests, links, colour scheme, updates and
 * relaunch. Short ones return their result directly; those that wait on a server are deferred and
 * answer through a Reply from a detached thread. The handlers and threads hold the services by
 * reference, so these must outlive both the table and any request still running. An AI request
 * that was sent but failed still gets an ordinary answer, with "ok" false and a reason; command
 * errors are for requests refused before sending.
 */
#include "online_commands.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <memory>
#include <thread>

namespace kelvorin::host {
namespace {

using engine::arg;
using engine::CommandContext;
using engine::enum_arg;
using engine::error;
using engine::Json;
using engine::NoArgs;
using engine::Reply;
using engine::Result;

constexpr const char* kOllamaLocalOnly =
    "Ollama のエンドポイントはローカル (localhost / 127.0.0.1 / [::1]) のみ許可されています";

struct KeyArgs {
  std::string key;
};
struct AnthropicArgs {
  std::string request_id;
  std::string body;
};
enum class OllamaPath { kChat, kTags };
struct OllamaArgs {
  std::string request_id;
  std::string endpoint;
  OllamaPath path = OllamaPath::kChat;
  std::optional<std::string> body;
};
struct CancelArgs {
  std::string request_id;
};
struct LinkArgs {
  std::string url;
};

// What the page reads of a request: the answer, or why there is none.
Json outcome_json(const HttpOutcome& outcome) {
  if (outcome.response) {
    return Json{
        {"ok", true}, {"status", outcome.response->status}, {"body", outcome.response->body}};
  }
  // Any failure other than a cancel or an oversized answer is reported as "network"; the message
  // carries the detail.
  const char* reason = outcome.failure == HttpFailure::kCancelled  ? "cancelled"
                       : outcome.failure == HttpFailure::kTooLarge ? "too-large"
                                                                   : "network";
  return Json{{"ok", false}, {"reason", reason}, {"message", outcome.message}};
}

// Network requests wait on the far end: they run on a thread of their own, not a command worker.
void send_detached(HttpClient& http, HttpRequest request, std::string request_id, Reply reply) {
  // The thread outlives this call, so it owns the request and the id and keeps a copy of the
  // reply. Only the client is held by reference.
  std::thread([&http, request = std::move(request), request_id = std::move(request_id), reply] {
    reply(outcome_json(http.send(request, request_id)));
  }).detach();
}

std::string without_trailing_slashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

bool is_loopback_endpoint(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  // The getters return strings that belong to the GUri, so scheme and host are copied before it is
  // released.
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  const bool has_userinfo = g_uri_get_userinfo(uri) != nullptr;
  g_uri_unref(uri);
  for (auto& c : host) c = static_cast<char>(g_ascii_tolower(c));
  if (has_userinfo || (scheme != "http" && scheme != "https")) return false;
  return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

void register_online_commands(engine::CommandTable& table, OnlineServices& s) {
  table.add(engine::command<NoArgs>("native_ai_key_status", {},
                                    [&s](CommandContext&, NoArgs&) -> Result<Json> {
                                      // A keyring that cannot be asked is an error, not "saved":
                                      // false, so the page can tell the two apart.
                                      auto saved = s.secrets.has_key();
                                      if (!saved) return error(saved.error());
                                      return Json{{"saved", *saved}};
                                    }));

  table.add(engine::command<KeyArgs>("native_ai_key_save", {arg("key", &KeyArgs::key)},
                                     [&s](CommandContext&, KeyArgs& args) -> Result<Json> {
                                       // g_strstrip trims inside the buffer and leaves the
                                       // string's length alone: " ab " becomes "ab" plus leftover
                                       // bytes, still 4 long. The copy stops at the terminator and
                                       // has the right length for the checks below.
                                       std::string key(g_strstrip(args.key.data()));
                                       if (key.empty())
                                         return error("API キーを入力してください。");
                                       // Measured after trimming, 512 bytes pass and 513 do not.
                                       // The key is later sent as a header value, where a line
                                       // break would end the header, so one inside the key is
                                       // refused.
                                       if (key.size() > 512 ||
                                           key.find_first_of("\r\n") != std::string::npos) {
                                         return error("API キーの形式が正しくありません。");
                                       }
                                       auto saved = s.secrets.save_key(key);
                                       if (!saved) return error(saved.error());
                                       return Json(nullptr);
                                     }));

  table.add(engine::command<NoArgs>("native_ai_key_delete", {},
                                    [&s](CommandContext&, NoArgs&) -> Result<Json> {
                                      auto deleted = s.secrets.delete_key();
                                      if (!deleted) return error(deleted.error());
                                      return Json(nullptr);
                                    }));

  // The address the key goes to, for the page's log of what it sends.
  table.add(engine::command<NoArgs>("native_ai_anthropic_address", {},
                                    [&s](CommandContext&, NoArgs&) -> Result<Json> {
                                      // Must stay the same expression as the request's URL in the
                                      // next command, or the page would log an address other than
                                      // the one used.
                                      return Json{{"url", s.anthropic_base + "/v1/messages"}};
                                    }));

  // The page builds the body; the key is added here and goes only to the Messages API.
  table.add(engine::deferred_command<AnthropicArgs>(
      "native_ai_anthropic_messages",
      {arg("requestId", &AnthropicArgs::request_id), arg("body", &AnthropicArgs::body)},
      [&s](CommandContext&, AnthropicArgs& args, Reply reply) {
        // The key is read anew for each request, so a saved or deleted key takes effect with the
        // next one. A keyring failure and a missing key get different messages.
        auto key = s.secrets.read_key();
        if (!key) return reply(error(key.error()));
        if (!key->has_value() || (*key)->empty())
          return reply(error("API キーが設定されていません"));
        HttpRequest request;
        request.method = "POST";
        request.url = s.anthropic_base + "/v1/messages";
        request.body = std::move(args.body);
        // `**key` goes through the result and then the optional, so it relies on both checks
        // above.
        request.headers = {{"content-type", "application/json"},
                           {"x-api-key", **key},
                           {"anthropic-version", "2023-06-01"},
                           {"anthropic-dangerous-direct-browser-access", "true"}};
        // The page's request id goes along with the request; native_ai_cancel passes the same id
        // to stop it.
        send_detached(s.http, std::move(request), args.request_id, reply);
      }));

  table.add(engine::deferred_command<OllamaArgs>(
      "native_ai_ollama",
      {arg("requestId", &OllamaArgs::request_id), arg("endpoint", &OllamaArgs::endpoint),
       enum_arg("path", &OllamaArgs::path,
                {{"chat", OllamaPath::kChat}, {"tags", OllamaPath::kTags}}),
       arg("body", &OllamaArgs::body)},
      [&s](CommandContext&, OllamaArgs& args, Reply reply) {
        // The endpoint comes from the page with every call, so it is checked every time, before
        // anything is sent.
        if (!is_loopback_endpoint(args.endpoint)) return reply(error(kOllamaLocalOnly));
        HttpRequest request;
        const bool chat = args.path == OllamaPath::kChat;
        request.method = chat ? "POST" : "GET";
        request.url = without_trailing_slashes(args.endpoint) + (chat ? "/api/chat" : "/api/tags");
        if (chat) {
          // A chat without a body sends an empty JSON object. For "tags" a body is ignored, as
          // that request is a GET.
          request.body = args.body.value_or("{}");
          request.headers = {{"content-type", "application/json"}};
        }
        // A local model may take minutes for a long diff.
        request.timeout_seconds = 600;
        send_detached(s.http, std::move(request), args.request_id, reply);
      }));

  table.add(engine::command<CancelArgs>("native_ai_cancel",
                                        {arg("requestId", &CancelArgs::request_id)},
                                        [&s](CommandContext&, CancelArgs& args) -> Result<Json> {
                                          // The answer here does not say whether a request with
                                          // this id was running. A request that is cancelled
                                          // reports it in its own reply, with the reason
                                          // "cancelled".
                                          s.http.cancel(args.request_id);
                                          return Json(nullptr);
                                        }));

  // Pages outside the program (feedback, the issue tracker) open in the desktop's browser.
  table.add(engine::command<LinkArgs>("native_open_link", {arg("url", &LinkArgs::url)},
                                      [](CommandContext&, LinkArgs& args) -> Result<Json> {
                                        // The comparison is case-sensitive and lets only https
                                        // through, so file paths and other schemes do not reach
                                        // the desktop's handlers.
                                        if (!g_str_has_prefix(args.url.c_str(), "https://")) {
                                          return error("このアドレスは開けません。");
                                        }
                                        if (!g_app_info_launch_default_for_uri(args.url.c_str(),
                                                                               nullptr, nullptr)) {
                                          return error("ブラウザを開けませんでした。");
                                        }
                                        return Json(nullptr);
                                      }));

  table.add(engine::command<NoArgs>("native_color_scheme", {},
                                    [&s](CommandContext&, NoArgs&) -> Result<Json> {
                                      return Json{{"scheme", s.color_scheme()}};
                                    }));

  table.add(engine::command<NoArgs>(
      "native_update_source", {}, [&s](CommandContext&, NoArgs&) -> Result<Json> {
        const auto& settings = s.updater.settings();
        // An address without a key to check its packages counts as no update source, so the page
        // gets null for it.
        if (settings.manifest_url.empty() || settings.public_key.empty()) {
          return Json{{"url", nullptr}};
        }
        return Json{{"url", settings.manifest_url}};
      }));

  table.add(engine::deferred_command<
            NoArgs>("native_update_check", {}, [&s](CommandContext&, NoArgs&, Reply reply) {
    std::thread([&s, reply] {
      auto found = s.updater.check();
      // Three outcomes: the check failed, it found nothing newer to offer, or it found a version
      // with its notes.
      if (!found) return reply(error(found.error()));
      if (!found->has_value()) return reply(Json{{"available", false}});
      reply(Json{{"available", true}, {"version", (*found)->version}, {"notes", (*found)->notes}});
    }).detach();
  }));

  table.add(engine::deferred_command<NoArgs>(
      "native_update_install", {}, [&s](CommandContext& ctx, NoArgs&, Reply reply) {
        // The thread runs on after this handler returns, so it takes the sink's address and not
        // the context. The sink must live until the install ends.
        engine::EventSink* events = &ctx.events;
        std::thread([&s, events, reply] {
          // At most one progress event per percent keeps the page's notice calm.
          auto last = std::make_shared<long>(-1);
          // The last step sits behind a shared pointer, so copies of this callback share it.
          // Starting at -1 lets step 0 through.
          auto progress = [events, last](std::uint64_t received,
                                         std::optional<std::uint64_t> total) {
            // With a total, the step is the percentage: 50 of 200 bytes give 25. Without one, or
            // with a total of 0, it counts blocks of 256 KiB: 300000 bytes give 1. The test for 0
            // also prevents a division by zero.
            long step = total && *total > 0 ? static_cast<long>(received * 100 / *total)
                                            : static_cast<long>(received / (256 * 1024));
            if (step == *last) return;
            *last = step;
            events->emit(
                "updates://progress",
                Json{{"received", received}, {"total", total ? Json(*total) : Json(nullptr)}});
          };
          auto installed = s.updater.install(progress);
          if (!installed) return reply(error(installed.error()));
          reply(Json(nullptr));
        }).detach();
      }));

  table.add(engine::command<NoArgs>("native_update_release", {},
                                    [&s](CommandContext&, NoArgs&) -> Result<Json> {
                                      s.updater.release();
                                      return Json(nullptr);
                                    }));

  table.add(engine::command<NoArgs>(
      "native_relaunch", {}, [&s](CommandContext&, NoArgs&) -> Result<Json> {
        // An unset function counts as a failure. The one online_setup.cpp supplies hands the
        // restart to the main thread and returns true regardless, so null means the restart was
        // requested, not that it worked.
        if (!s.relaunch || !s.relaunch())
          return error("再起動できませんでした。手動で起動し直してください。");
        return Json(nullptr);
      }));
}

}  // namespace kelvorin::host
