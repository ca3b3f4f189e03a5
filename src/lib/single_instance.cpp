#include "single_instance.hpp"

#include <cstdio>

#include "app_identity.hpp"

namespace kelvorin::host {
namespace {

struct Forwarding {
  ForwardedLaunch handler;
};

int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  gint argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> args;
  for (gint i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(line);
  return static_cast<Forwarding*>(data)->handler(line, args, cwd ? cwd : "/");
}

GApplication* registered(GApplicationFlags flags, Forwarding* forwarding) {
  GApplication* app = g_application_new(kApplicationId, flags);
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), forwarding);
  GError* error = nullptr;
  if (g_application_register(app, nullptr, &error)) return app;
  g_error_free(error);
  g_object_unref(app);
  return nullptr;
}

}  // namespace

std::optional<int> forward_or_become_window(const std::vector<std::string>& args, bool unique,
                                            ForwardedLaunch handler) {
  auto* forwarding = new Forwarding{std::move(handler)};  // lives as long as the process
  const auto base = G_APPLICATION_HANDLES_COMMAND_LINE;
  GApplication* app = nullptr;
  if (unique) app = registered(base, forwarding);
  // Without a session bus (or when asked to stand alone) the window is this process's own.
  if (app == nullptr) {
    app = registered(static_cast<GApplicationFlags>(base | G_APPLICATION_NON_UNIQUE), forwarding);
  }
  if (app == nullptr || !g_application_get_is_remote(app)) return std::nullopt;

  // The window's messages are UTF-8 like the launch's own; GLib would
  // otherwise turn them into question marks under a C locale.
  g_setenv("CHARSET", "UTF-8", TRUE);
  std::vector<char*> argv;
  std::string program = kProductName;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = g_application_run(app, static_cast<int>(argv.size() - 1), argv.data());
  g_object_unref(app);
  return status;
}

void print_to_launch(GApplicationCommandLine* line, const std::string& text) {
  g_application_command_line_printerr(line, "kelvorin: %s\n", text.c_str());
}

}  // namespace kelvorin::host
