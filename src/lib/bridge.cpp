#include "bridge.hpp"

#include "app_identity.hpp"
#include "main_thread.hpp"

namespace kelvorin::host {

std::string event_script(std::string_view event, const engine::Json& payload) {
  const std::string name = engine::Json(std::string(event)).dump(-1, ' ', true);
  return std::string("window.") + kEventFunction + "&&window." + kEventFunction + "(" + name + "," +
         payload.dump(-1, ' ', true, engine::Json::error_handler_t::replace) + ");";
}

void WebViewEvents::emit(std::string_view event, const engine::Json& payload) {
  std::string script = event_script(event, payload);
  run_on_main([this, script = std::move(script)] {
    if (view_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  });
}

Bridge::Bridge(const engine::CommandTable& table, engine::NativeEngineState& state,
               engine::FileDialogs& dialogs, engine::EventSink& events)
    : table_(table), context_{state, dialogs, events} {}

void Bridge::attach(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler,
                                                                         nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->dispatch(value, reply);
  return TRUE;
}

void Bridge::dispatch(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Read the message on the main thread: JavaScriptCore objects stay here.
  gchar* text = jsc_value_to_json(value, 0);
  engine::Json message = engine::Json::parse(text ? text : "null", nullptr, false);
  g_free(text);

  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  auto answer = [js, reply](engine::Result<engine::Json> result) {
    run_on_main([js, reply, result = std::move(result)] {
      if (result.ok()) {
        std::string json =
            result.value().dump(-1, ' ', false, engine::Json::error_handler_t::replace);
        JSCValue* v = jsc_value_new_from_json(js, json.c_str());
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
      } else {
        webkit_script_message_reply_return_error_message(reply, result.error().c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  };

  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    answer(engine::error("ネイティブコマンドの呼び出し形式が正しくありません"));
    return;
  }
  std::string name = message["command"].get<std::string>();
  engine::Json args = message.contains("args") ? message["args"] : engine::Json(nullptr);
  if (!table_.contains(name)) {
    answer(engine::error(engine::unknown_command_message(name)));
    return;
  }
  pool_.submit([this, name = std::move(name), args = std::move(args), answer]() mutable {
    answer(table_.call(name, args, context_));
  });
}

}  // namespace kelvorin::host
