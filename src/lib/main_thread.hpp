#pragma once
// Hands work to the GTK main thread, which owns every GTK, WebKit and
// JavaScriptCore object.

#include <glib.h>

#include <functional>
#include <future>
#include <utility>

namespace kelvorin::host {

inline void run_on_main(std::function<void()> fn) {
  auto* task = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs `start` on the main thread and blocks the calling (non-main) thread until
// `start` or a callback it arranged fulfils the promise.
template <class T>
T wait_on_main(std::function<void(std::shared_ptr<std::promise<T>>)> start) {
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  run_on_main([start = std::move(start), promise] { start(promise); });
  return future.get();
}

}  // namespace kelvorin::host
