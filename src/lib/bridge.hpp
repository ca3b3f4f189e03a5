#pragma once
// Glue between the page's script messages and the command dispatcher. Each
// call runs on a worker of the command pool; its answer goes back on the main
// thread, as JSON text in a string so that the keys keep the order the
// command wrote them in.

#include <webkit2/webkit2.h>

#include "command_dispatch.hpp"
#include "command_table.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::host {

// Delivers engine events to the page by calling the function its bridge module installs.
class WebViewEvents final : public engine::EventSink {
 public:
  void set_view(WebKitWebView* view) { view_ = view; }
  void emit(std::string_view event, const engine::Json& payload) override;

 private:
  WebKitWebView* view_ = nullptr;  // touched on the main thread only
};

class Bridge {
 public:
  Bridge(const engine::CommandTable& table, engine::NativeEngineState& state,
         engine::FileDialogs& dialogs, engine::EventSink& events);

  // Registers the "kelvorin" message handler with reply.
  void attach(WebKitUserContentManager* manager);

  // Runs work on a quick worker of the command pool.
  void post(std::function<void()> task) { dispatcher_.post(std::move(task)); }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void dispatch(JSCValue* value, WebKitScriptMessageReply* reply);

  CommandDispatcher dispatcher_;
};

}  // namespace kelvorin::host
