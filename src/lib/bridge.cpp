/*
 * Carries calls from the page to the command dispatcher and engine events back to the page.
 * attach() ties the page's message signal to on_message, which passes each value on to dispatch();
 * that turns it into JSON text, hands it to the dispatcher and settles the page's reply through
 * run_on_main. WebViewEvents goes the other way by running a script in the view.
 */
#include "bridge.hpp"

#include "app_identity.hpp"
#include "event_script.hpp"
#include "main_thread.hpp"

namespace kelvorin::host {

void WebViewEvents::emit(std::string_view event, const engine::Json& payload) {
  std::string script = event_script(event, payload);
  // The script is finished on the caller's thread, so the main thread only has to look at view_
  // and run it. With no view set the event is dropped, not queued.
  run_on_main([this, script = std::move(script)] {
    if (view_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

Bridge::Bridge(const engine::CommandTable& table, engine::NativeEngineState& state,
               engine::FileDialogs& dialogs, engine::EventSink& events)
    : dispatcher_(table, engine::CommandContext{state, dialogs, events}) {}

void Bridge::attach(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler,
                                                                         nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  // The handler receives a bare pointer, so this Bridge must outlive the connection.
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
  // A value with no JSON form gives no text; "null" is not an object, so the dispatcher refuses it
  // as a malformed call.
  std::string message = text ? text : "null";
  g_free(text);

  // on_message returns before the answer exists, so the context and the reply each get a reference
  // here. The answer callback drops both, which balances only because it is called once.
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  dispatcher_.dispatch(message, [js, reply](BridgeAnswer answer) {
    run_on_main([js, reply, answer = std::move(answer)] {
      if (answer.ok) {
        // A string of the JSON text, counted by its length; the page parses it.
        GBytes* bytes = g_bytes_new(answer.text.data(), answer.text.size());
        JSCValue* v = jsc_value_new_string_from_bytes(js, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
      } else {
        // The dispatcher wrote every NUL out, so the C string is the whole message.
        webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  });
}

}  // namespace kelvorin::host
