/*
 * Keeps a copy of the argument list and spawns the running executable again with it, quitting the
 * GTK main loop only once the spawn has worked.
 */
#include "relaunch.hpp"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace kelvorin::host {
namespace {
std::vector<std::string>& saved_args() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

void remember_command_line(int argc, char** argv) { saved_args().assign(argv, argv + argc); }

bool relaunch() {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe == nullptr) return false;
  std::vector<gchar*> argv;
  argv.push_back(exe);
  // Index 0 is skipped because the resolved executable path takes its place.
  for (size_t i = 1; i < saved_args().size(); ++i) argv.push_back(saved_args()[i].data());
  argv.push_back(nullptr);
  gboolean started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                   nullptr, nullptr);
  g_free(exe);
  if (started) gtk_main_quit();
  return started;
}

}  // namespace kelvorin::host
