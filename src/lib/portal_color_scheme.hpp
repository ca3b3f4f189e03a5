#pragma once
// The desktop's colour-scheme preference, read from the desktop portal
// (org.freedesktop.appearance color-scheme) and followed as it changes.

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <string>

namespace kelvorin::host {

// "dark", "light", or "none" when the desktop gives no preference or no answer.
const char* color_scheme_name(unsigned portal_value);

class PortalColorScheme {
 public:
  // `changed` is called on the thread running the default main context.
  explicit PortalColorScheme(std::function<void(const std::string&)> changed);
  ~PortalColorScheme();
  PortalColorScheme(const PortalColorScheme&) = delete;
  PortalColorScheme& operator=(const PortalColorScheme&) = delete;

  // Connects to the session bus, asks once and subscribes; answers arrive on the main loop.
  void start();
  std::string current() const { return color_scheme_name(value_.load()); }

 private:
  void set(unsigned value);
  static void on_read(GObject* source, GAsyncResult* result, gpointer self);
  static void on_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                         GVariant* parameters, gpointer self);

  std::function<void(const std::string&)> changed_;
  std::atomic<unsigned> value_{0};
  GDBusConnection* bus_ = nullptr;
  unsigned subscription_ = 0;
};

}  // namespace kelvorin::host
