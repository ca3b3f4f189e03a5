/*
 * Follows the desktop's colour preference through the settings portal on the session bus. start()
 * subscribes to changes and asks for the current value; both answers arrive as callbacks, are
 * unwrapped to a number and meet in set(), which reports only real changes. Where the bus or
 * portal is missing, nothing is reported.
 */
#include "portal_color_scheme.hpp"

namespace kelvorin::host {
namespace {
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// The portal wraps the value once (ReadOne) or twice (the older Read).
bool unwrap_uint(GVariant* value, unsigned& out) {
  // Takes a reference of its own so that the loop can release each layer alike, leaving the
  // caller's untouched. `out` is written only when a uint32 is found. A value of <uint32 1> takes
  // one pass; a plain uint32 takes none.
  GVariant* v = g_variant_ref(value);
  while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(v);
    g_variant_unref(v);
    v = inner;
  }
  const bool ok = g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32);
  if (ok) out = g_variant_get_uint32(v);
  g_variant_unref(v);
  return ok;
}
}  // namespace

const char* color_scheme_name(unsigned portal_value) {
  switch (portal_value) {
    case 1:
      return "dark";
    case 2:
      return "light";
    // 0 means no preference; values the portal may add later are treated the same way.
    default:
      return "none";
  }
}

PortalColorScheme::PortalColorScheme(std::function<void(const std::string&)> changed)
    : changed_(std::move(changed)) {}

PortalColorScheme::~PortalColorScheme() {
  if (bus_) {
    // Unsubscribing comes before the connection is released, since the subscription holds a bare
    // pointer to this object.
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
}

void PortalColorScheme::start() {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;  // no session bus: no preference, and the page stays dark
  // Subscribing before reading means a change made while the read is under way is not missed.
  subscription_ = g_dbus_connection_signal_subscribe(bus_, kPortal, kSettings, "SettingChanged",
                                                     kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &PortalColorScheme::on_changed, this, nullptr);
  // The call does not block; on_read gets the answer, or a failure after at most 3000 ms.
  g_dbus_connection_call(bus_, kPortal, kPath, kSettings, "Read",
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &PortalColorScheme::on_read, this);
}

void PortalColorScheme::set(unsigned value) {
  // exchange stores the new value and returns the old in one step, so a read and a signal bringing
  // the same value cause one report.
  if (value_.exchange(value) == value) return;
  if (changed_) changed_(color_scheme_name(value));
}

void PortalColorScheme::on_read(GObject* source, GAsyncResult* result, gpointer self) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!reply) return;  // no portal, or it does not know the key: no preference
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  unsigned scheme = 0;
  if (unwrap_uint(value, scheme)) static_cast<PortalColorScheme*>(self)->set(scheme);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void PortalColorScheme::on_changed(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GVariant* parameters, gpointer self) {
  // The signature must be checked first: g_variant_get requires a value that matches its format
  // string.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* ns = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  // "&s" lends strings that belong to `parameters` and must not be freed; "v" hands over a new
  // reference, released below whether or not the key matched.
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  unsigned scheme = 0;
  // The same signal announces every portal setting, so namespace and key are compared before the
  // value is looked at.
  if (g_strcmp0(ns, kNamespace) == 0 && g_strcmp0(key, kKey) == 0 && unwrap_uint(value, scheme)) {
    static_cast<PortalColorScheme*>(self)->set(scheme);
  }
  g_variant_unref(value);
}

}  // namespace kelvorin::host
