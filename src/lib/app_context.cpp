/*
 * Gathers the fixed identity, window sizes, entry address, content policy and command names into
 * one AppContext, or returns an error. The large-stack variant runs the same builder on a second
 * thread and waits for it, so callers see an ordinary blocking call.
 */
#include "app_context.hpp"

#include <pthread.h>

#include <optional>

#include "app_identity.hpp"
#include "asset_table.hpp"
#include "content_policy.hpp"

namespace kelvorin::host {

engine::Result<AppContext> build_app_context(const engine::CommandTable& table) {
  // The lookup also decompresses the page, so an entry that fails to decode stops the start here
  // too.
  if (!find_asset(std::string("/") + kEntryDocument)) {
    return engine::error("埋め込まれた画面ファイルに index.html がありません");
  }
  AppContext c;
  c.product_name = kProductName;
  c.version = kVersion;
  c.application_id = kApplicationId;
  c.window_label = kWindowLabel;
  c.title = kProductName;
  c.width = kInitialWidth;
  c.height = kInitialHeight;
  c.min_width = kMinimumWidth;
  c.min_height = kMinimumHeight;
  c.entry_uri = std::string(kOrigin) + "/" + kEntryDocument;
  c.content_policy = content_security_policy();
  // This copies the names as they are now; commands registered later are not in the set.
  for (const auto& name : table.names()) c.allowed_commands.insert(name);
  return c;
}

engine::Result<AppContext> build_app_context_on_large_stack(const engine::CommandTable& table) {
  struct Job {
    const engine::CommandTable* table;
    std::optional<engine::Result<AppContext>> out;
  } job{&table, std::nullopt};

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        j->out.emplace(build_app_context(*j->table));
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return engine::error("起動用のスレッドを作成できませんでした");
  // The thread writes into job on this stack frame, so the join must come before reading the
  // result or returning.
  pthread_join(thread, nullptr);
  return std::move(*job.out);
}

}  // namespace kelvorin::host
