#include "online_setup.hpp"

#include <glib.h>

#include <memory>
#include <string>

#include "main_thread.hpp"
#include "online_commands.hpp"
#include "portal_color_scheme.hpp"
#include "relaunch.hpp"

#ifndef KELVORIN_UPDATE_MANIFEST_URL
#define KELVORIN_UPDATE_MANIFEST_URL ""
#endif
#ifndef KELVORIN_UPDATE_PUBLIC_KEY
#define KELVORIN_UPDATE_PUBLIC_KEY ""
#endif
#ifndef KELVORIN_ANTHROPIC_URL
#define KELVORIN_ANTHROPIC_URL "https://api.anthropic.com"
#endif

namespace kelvorin::host {
namespace {

// Under automation the tests put loopback servers in place of the outside
// ones. Only loopback addresses are taken, so no setting of the environment
// can send a key or fetch an update from anywhere else.
std::string test_override(bool automation, const char* name, const std::string& fallback) {
  if (!automation) return fallback;
  const char* value = g_getenv(name);
  if (!value || !*value || !is_loopback_endpoint(value)) return fallback;
  return value;
}

std::string executable_path() {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  std::string path = exe ? exe : "";
  g_free(exe);
  return path;
}

class Online final : public OnlineHost {
 public:
  explicit Online(bool automation)
      : updater_(
            UpdateSettings{
                test_override(automation, "KELVORIN_TEST_UPDATE_URL", KELVORIN_UPDATE_MANIFEST_URL),
                update_key(automation), KELVORIN_VERSION, update_target(automation)},
            http_),
        portal_([this](const std::string& scheme) {
          if (events_) events_->emit("appearance://color-scheme", engine::Json{{"scheme", scheme}});
        }),
        services_{secrets_,
                  http_,
                  updater_,
                  test_override(automation, "KELVORIN_TEST_ANTHROPIC_URL", KELVORIN_ANTHROPIC_URL),
                  [this] { return portal_.current(); },
                  [] {
                    run_on_main([] { relaunch(); });
                    return true;
                  }} {}

  void follow_color_scheme(engine::EventSink& events) override {
    events_ = &events;
    portal_.start();
  }

  OnlineServices& services() { return services_; }

 private:
  // The tests' key signs only their own packages, which they install over a
  // copy of the program, never over the program that runs.
  static std::string update_key(bool automation) {
    const char* key = automation ? g_getenv("KELVORIN_TEST_UPDATE_PUBLIC_KEY") : nullptr;
    return key && *key && automation && g_getenv("KELVORIN_TEST_UPDATE_TARGET")
               ? std::string(key)
               : std::string(KELVORIN_UPDATE_PUBLIC_KEY);
  }
  static std::string update_target(bool automation) {
    const char* target = automation ? g_getenv("KELVORIN_TEST_UPDATE_TARGET") : nullptr;
    return target && *target ? std::string(target) : executable_path();
  }

  KeyringSecretStore secrets_;
  HttpClient http_;
  Updater updater_;
  PortalColorScheme portal_;
  engine::EventSink* events_ = nullptr;
  OnlineServices services_;
};

}  // namespace

OnlineHost* register_online(engine::CommandTable& table, bool automation) {
  auto* online = new Online(automation);
  register_online_commands(table, online->services());
  return online;
}

}  // namespace kelvorin::host
