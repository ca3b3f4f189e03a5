#pragma once
// Glue between the page's script messages and the command table. Each call
// runs on a worker of the command pool; its answer goes back on the main thread.

#include <webkit2/webkit2.h>

#include <memory>

#include "command_table.hpp"
#include "native_engine_state.hpp"
#include "thread_pool.hpp"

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

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void dispatch(JSCValue* value, WebKitScriptMessageReply* reply);

  const engine::CommandTable& table_;
  engine::CommandContext context_;
  // A pick waits for its dialog and an abandon for its job, each holding a
  // worker, so the pool is sized for those to never starve quick commands.
  engine::ThreadPool pool_{6};
};

// Builds the script that hands `payload` to the page. The payload is written
// as ASCII-only JSON, which is a valid script literal for any content.
std::string event_script(std::string_view event, const engine::Json& payload);

}  // namespace kelvorin::host
