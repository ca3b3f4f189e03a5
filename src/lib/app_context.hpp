#pragma once
// Everything the window needs that is known before it exists: identity,
// window settings, the page's policy and the commands the page may call.

#include <set>
#include <string>

#include "command_table.hpp"
#include "result.hpp"

namespace kelvorin::host {

struct AppContext {
  std::string product_name;
  std::string version;
  std::string application_id;
  std::string window_label;
  std::string title;
  int width = 0, height = 0, min_width = 0, min_height = 0;
  std::string entry_uri;
  std::string content_policy;
  std::set<std::string> allowed_commands;
};

engine::Result<AppContext> build_app_context(const engine::CommandTable& table);

// Runs `build_app_context` on a thread of its own with an 8 MiB stack.
engine::Result<AppContext> build_app_context_on_large_stack(const engine::CommandTable& table);

}  // namespace kelvorin::host
