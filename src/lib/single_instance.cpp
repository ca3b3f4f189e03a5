#include "single_instance.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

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

namespace {

bool name_has_owner(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kApplicationId), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

std::string own_executable() {
  gchar* path = g_file_read_link("/proc/self/exe", nullptr);
  if (path == nullptr) return {};
  std::string out = path;
  g_free(path);
  return out;
}

// The window outlives the launch that started it and any terminal or git
// process group it came from.
void detach_from_launch(gpointer) { ::setsid(); }

}  // namespace

bool window_is_running() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  const bool running = name_has_owner(bus);
  g_object_unref(bus);
  return running;
}

bool start_window_process(bool automation) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  const std::string program = own_executable();
  std::vector<char*> argv;
  std::string flag = "--automation";
  argv.push_back(const_cast<char*>(program.c_str()));
  if (automation) argv.push_back(flag.data());
  argv.push_back(nullptr);
  GPid child = 0;
  bool up = false;
  // Nor does it hold the launch's output open: a caller reading it (a
  // script, git) sees its end when the launch returns.
  const auto flags =
      static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL |
                               G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  if (!program.empty() && g_spawn_async(nullptr, argv.data(), nullptr, flags, detach_from_launch,
                                        nullptr, &child, nullptr)) {
    // The window registers its name before it builds anything, well within this.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(up = name_has_owner(bus)) && std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) break;  // it could not start
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The window goes on as its own process; it is not this launch's child to wait for.
    g_spawn_close_pid(child);
  }
  g_object_unref(bus);
  return up;
}

void print_to_launch(GApplicationCommandLine* line, const std::string& text) {
  g_application_command_line_printerr(line, "kelvorin: %s\n", text.c_str());
}

}  // namespace kelvorin::host
