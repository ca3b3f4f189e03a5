// The keyring, AI and colour-scheme commands against real services: a private
// session bus with gnome-keyring-daemon unlocked on it, a loopback HTTP server
// in place of the AI backends, and a stand-in desktop portal.

#include "online_commands.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "loopback_server.hpp"
#include "native_engine_state.hpp"
#include "portal_color_scheme.hpp"

namespace kelvorin::host {
namespace {

namespace fs = std::filesystem;
using engine::Json;

// A session bus of the test's own, with the keyring daemon unlocked on it.
// Made by the first test that needs it, so the other host tests run without it.
class PrivateSession {
 public:
  static void ensure() { static PrivateSession session; }

 private:
  PrivateSession() { start(); }
  void start() {
    dir_ = fs::temp_directory_path() / ("kelvorin-keyring-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms(0700));
    g_setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), TRUE);
    g_setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), TRUE);
    g_setenv("XDG_CACHE_HOME", (dir_ / "data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (dir_ / "data").c_str(), TRUE);
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);

    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    keyring_ = ::fork();
    if (keyring_ == 0) {
      ::dup2(in[0], 0);
      ::close(in[1]);
      ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--unlock", "--foreground",
               "--components=secrets", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ASSERT_EQ(::write(in[1], "test", 4), 4);
    ::close(in[1]);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    for (int i = 0; i < 100 && !has_owner(bus, "org.freedesktop.secrets"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(has_owner(bus, "org.freedesktop.secrets")) << "the keyring daemon did not start";
    g_object_unref(bus);
  }

 public:
  ~PrivateSession() {
    if (keyring_ > 0) {
      ::kill(keyring_, SIGTERM);
      ::waitpid(keyring_, nullptr, 0);
    }
    // Stopped, not taken down: the keyring client keeps its connection to the end.
    if (bus_) g_test_dbus_stop(bus_);
    fs::remove_all(dir_);
  }

 private:
  static bool has_owner(GDBusConnection* bus, const char* name) {
    GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner",
                                              g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                              G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (!r) return false;
    gboolean owned = FALSE;
    g_variant_get(r, "(b)", &owned);
    g_variant_unref(r);
    return owned;
  }

  fs::path dir_;
  GTestDBus* bus_ = nullptr;
  pid_t keyring_ = -1;
};

class OnlineCommands : public ::testing::Test {
 protected:
  OnlineCommands()
      : updater_(UpdateSettings{}, http_), services_{secrets_,
                                                     http_,
                                                     updater_,
                                                     server_.base(),
                                                     [] { return std::string("none"); },
                                                     nullptr} {
    register_online_commands(table_, services_);
  }
  static void SetUpTestSuite() { PrivateSession::ensure(); }
  void SetUp() override { ASSERT_TRUE(secrets_.delete_key().ok()); }

  engine::Result<Json> call(const std::string& name, const Json& args = Json::object()) {
    return table_.call(name, args, context_);
  }

  testing::LoopbackServer server_;
  KeyringSecretStore secrets_;
  HttpClient http_;
  Updater updater_;
  OnlineServices services_;
  engine::CommandTable table_;
  engine::NativeEngineState state_;
  engine::NoDialogs dialogs_;
  engine::NoEvents events_;
  engine::CommandContext context_{state_, dialogs_, events_};
};

TEST_F(OnlineCommands, KeepsTheKeyInTheKeyringAndSendsItOnlyToTheMessagesApi) {
  EXPECT_EQ(call("native_ai_key_status")->dump(), R"({"saved":false})");
  auto missing = call("native_ai_anthropic_messages", {{"requestId", "r1"}, {"body", "{}"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "API キーが設定されていません");
  EXPECT_TRUE(server_.seen().empty());

  ASSERT_TRUE(call("native_ai_key_save", {{"key", "  sk-ant-test-123 \n"}}).ok());
  EXPECT_EQ(call("native_ai_key_status")->dump(), R"({"saved":true})");
  // What the page gets back never holds the key.
  auto read = secrets_.read_key();
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->value_or(""), "sk-ant-test-123");

  server_.reply(
      "/v1/messages",
      {200,
       R"({"content":[{"type":"text","text":"要約"}],"usage":{"input_tokens":3,"output_tokens":2}})"});
  auto answer = call("native_ai_anthropic_messages", {{"requestId", "r2"}, {"body", R"({"a":1})"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["status"], 200);
  EXPECT_EQ(answer->dump().find("sk-ant"), std::string::npos);
  auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/v1/messages");
  EXPECT_EQ(seen[0].body, R"({"a":1})");
  EXPECT_EQ(seen[0].headers["x-api-key"], "sk-ant-test-123");
  EXPECT_EQ(seen[0].headers["anthropic-version"], "2023-06-01");
  EXPECT_EQ(seen[0].headers["anthropic-dangerous-direct-browser-access"], "true");
  EXPECT_EQ(seen[0].headers["content-type"], "application/json");

  server_.reply("/v1/messages", {403, R"({"type":"error"})"});
  EXPECT_EQ(
      (*call("native_ai_anthropic_messages", {{"requestId", "r3"}, {"body", "{}"}}))["status"],
      403);

  ASSERT_TRUE(call("native_ai_key_delete").ok());
  EXPECT_EQ(call("native_ai_key_status")->dump(), R"({"saved":false})");
  EXPECT_FALSE(call("native_ai_key_save", {{"key", "   "}}).ok());
}

TEST_F(OnlineCommands, ReachesOllamaOnlyOnLoopback) {
  server_.reply("/api/tags", {200, R"({"models":[{"name":"b"},{"name":"a"}]})"});
  auto tags = call("native_ai_ollama",
                   {{"requestId", "t"}, {"endpoint", server_.base() + "//"}, {"path", "tags"}});
  ASSERT_TRUE(tags.ok()) << tags.error();
  EXPECT_EQ((*tags)["body"], R"({"models":[{"name":"b"},{"name":"a"}]})");
  ASSERT_EQ(server_.seen().size(), 1u);
  EXPECT_EQ(server_.seen()[0].method, "GET");
  EXPECT_EQ(server_.seen()[0].path, "/api/tags");

  for (const char* endpoint :
       {"http://192.168.1.5:11434", "http://example.com", "http://localhost.example.com:11434",
        "http://user@localhost:11434", "ftp://localhost"}) {
    auto refused =
        call("native_ai_ollama",
             {{"requestId", "c"}, {"endpoint", endpoint}, {"path", "chat"}, {"body", "{}"}});
    ASSERT_FALSE(refused.ok()) << endpoint;
    EXPECT_EQ(
        refused.error(),
        "Ollama のエンドポイントはローカル (localhost / 127.0.0.1 / [::1]) のみ許可されています");
  }
  EXPECT_EQ(server_.seen().size(), 1u);

  // A server that is not there is a network failure, not an error of the call.
  auto down = call("native_ai_ollama",
                   {{"requestId", "d"}, {"endpoint", "http://127.0.0.1:1"}, {"path", "tags"}});
  ASSERT_TRUE(down.ok());
  EXPECT_EQ((*down)["ok"], false);
  EXPECT_EQ((*down)["reason"], "network");
}

TEST_F(OnlineCommands, CancelsARunningRequest) {
  // A port that accepts and never answers.
  GSocketService* silent = g_socket_service_new();
  guint16 port = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(silent), nullptr, nullptr);
  std::thread cancel([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(call("native_ai_cancel", {{"requestId", "slow"}}).ok());
  });
  auto answer = call("native_ai_ollama", {{"requestId", "slow"},
                                          {"endpoint", "http://127.0.0.1:" + std::to_string(port)},
                                          {"path", "tags"}});
  cancel.join();
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ((*answer)["reason"], "cancelled");
  g_object_unref(silent);
}

TEST(LoopbackEndpoint, AcceptsOnlyLoopbackNames) {
  for (const char* yes : {"http://localhost:11434", "http://LOCALHOST:11434/",
                          "http://127.0.0.1:8080", "http://[::1]:11434", "https://localhost"}) {
    EXPECT_TRUE(is_loopback_endpoint(yes)) << yes;
  }
  for (const char* no : {"http://127.0.0.2:11434", "http://10.0.0.1", "localhost:11434", "",
                         "http://localhost@evil.example", "file:///etc/passwd"}) {
    EXPECT_FALSE(is_loopback_endpoint(no)) << no;
  }
}

// A stand-in for the desktop portal's settings interface, on the test's bus.
class FakePortal {
 public:
  explicit FakePortal(unsigned scheme) : scheme_(scheme) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.portal.Settings'>"
        "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='v' direction='out'/></method>"
        "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
        "</interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable = {&FakePortal::on_call, nullptr, nullptr, {}};
    object_ =
        g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    owner_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.portal.Desktop",
                                          G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr,
                                          nullptr);
    spin(200);
  }
  ~FakePortal() {
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(bus_, object_);
    g_object_unref(bus_);
  }
  void change(unsigned scheme) {
    g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.Settings", "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance",
                                                "color-scheme", g_variant_new_uint32(scheme)),
                                  nullptr);
  }
  static void spin(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*,
                      GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    // The older Read wraps the value twice.
    unsigned scheme = static_cast<FakePortal*>(self)->scheme_;
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(scheme))));
  }

  unsigned scheme_;
  GDBusConnection* bus_ = nullptr;
  unsigned object_ = 0;
  unsigned owner_ = 0;
};

TEST(PortalColorScheme, ReadsThePreferenceAndFollowsItsChanges) {
  PrivateSession::ensure();
  std::vector<std::string> heard;
  {
    PortalColorScheme none([&](const std::string& s) { heard.push_back(s); });
    none.start();
    FakePortal::spin(300);
    EXPECT_EQ(none.current(), "none");  // no portal on the bus
  }
  FakePortal portal(2);
  PortalColorScheme scheme([&](const std::string& s) { heard.push_back(s); });
  scheme.start();
  FakePortal::spin(300);
  EXPECT_EQ(scheme.current(), "light");
  portal.change(1);
  FakePortal::spin(300);
  EXPECT_EQ(scheme.current(), "dark");
  portal.change(0);
  FakePortal::spin(300);
  EXPECT_EQ(scheme.current(), "none");
  EXPECT_EQ(heard, (std::vector<std::string>{"light", "dark", "none"}));
}

}  // namespace
}  // namespace kelvorin::host
