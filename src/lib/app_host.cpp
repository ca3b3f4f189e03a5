#include "app_host.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app_context.hpp"
#include "app_identity.hpp"
#include "asset_scheme.hpp"
#include "asset_table.hpp"
#include "bridge.hpp"
#include "command_line.hpp"
#include "display_settings.hpp"
#include "file_watch.hpp"
#include "gtk_dialogs.hpp"
#include "launch_host.hpp"
#include "navigation_rules.hpp"
#include "online_setup.hpp"
#include "page_file_chooser.hpp"
#include "relaunch.hpp"
#include "single_instance.hpp"
#include "storage_check.hpp"
#include "usage.hpp"
#include "window_close.hpp"

namespace kelvorin::host {
namespace {

struct Options {
  bool automation = false;
};

std::string current_folder() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// Automation runs stand alone, so a test never reaches a user's window, unless
// a test inside its own session bus asks for the shared instance on purpose.
bool wants_single_instance(const LaunchOptions& launch) {
  return !launch.automation || g_getenv("KELVORIN_AUTOMATION_SINGLE_INSTANCE") != nullptr;
}

int fatal(const std::string& message) {
  std::fprintf(stderr, "kelvorin: %s\n", message.c_str());
  return 1;
}

GdkPixbuf* load_icon(const char* path) {
  auto asset = find_asset(path);
  if (!asset) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(asset->bytes.data()),
                              asset->bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

void set_window_icons(GtkWindow* window) {
  GList* icons = nullptr;
  for (const char* path : {"/icons/128x128.png", "/icons/128x128@2x.png"}) {
    if (GdkPixbuf* p = load_icon(path)) icons = g_list_append(icons, p);
  }
  if (icons) gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

WebKitWebContext* make_web_context(const AppContext& app, const Options& options,
                                   const StorageReport& storage) {
  // Per-user folders named by the application identifier, so the page's storage
  // survives restarts and is not shared with other programs. A read-only data
  // folder is used through its private copy, with the cache beside that copy.
  gchar* data_dir = g_strdup(storage.used_dir.c_str());
  gchar* cache_dir = storage.read_only ? g_strconcat(storage.used_dir.c_str(), "-cache", nullptr)
                                       : g_build_filename(g_get_user_cache_dir(),
                                                          app.application_id.c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(context, ServeOptions{options.automation});
  return context;
}

// The user's display settings, read once at start; a missing file is the default.
DisplaySettings read_display_settings(const AppContext& app) {
  gchar* path = g_build_filename(g_get_user_config_dir(), app.application_id.c_str(),
                                 kDisplaySettingsFile, nullptr);
  gchar* text = nullptr;
  gsize size = 0;
  DisplaySettings settings;
  if (g_file_get_contents(path, &text, &size, nullptr)) {
    settings = parse_display_settings(std::string_view(text, size));
    for (const auto& line : settings.problems) {
      g_printerr("kelvorin: %s: 分からない行を無視します: %s\n", path, line.c_str());
    }
  }
  g_free(text);
  g_free(path);
  return settings;
}

WebKitHardwareAccelerationPolicy acceleration_policy(Compositing compositing) {
  switch (compositing) {
    case Compositing::OnDemand:
      return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    case Compositing::Always:
      return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    case Compositing::Never:
      break;
  }
  return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

// The web engine does not apply `frame-ancestors` to documents of the
// program's own scheme, so the window refuses framing itself: no document is
// ever shown inside a frame (the page has no frames of its own, and the policy
// already keeps every other origin out of them).
bool is_framed_document(WebKitPolicyDecision* decision) {
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  return !webkit_response_policy_decision_is_main_frame_main_resource(response_decision);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    if (!is_framed_document(decision)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(
      webkit_navigation_policy_decision_get_navigation_action(nav));
  const char* uri = webkit_uri_request_get_uri(request);
  const bool automation = static_cast<const Options*>(data)->automation;
  switch (window_navigation(uri ? uri : "", automation)) {
    case Navigation::kShow:
      // The window has no second one: a request for a new window is not shown.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) break;
      return FALSE;
    case Navigation::kDownload:
      // A blob: link without a download attribute would otherwise replace the
      // application's document with the blob's bare content.
      webkit_policy_decision_download(decision);
      return TRUE;
    case Navigation::kRefuse:
      break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer window) {
  (void)view;
  // The page prints only its report, which is laid out for A4 landscape; the
  // print dialog starts from that page instead of the printer's portrait.
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_LANDSCAPE);
  webkit_print_operation_set_page_setup(operation, setup);
  gtk_paper_size_free(a4);
  g_object_unref(setup);
  webkit_print_operation_run_dialog(operation, GTK_WINDOW(window));
  return TRUE;
}

struct Automation {
  WebKitWebView* view = nullptr;
};

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Automation*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProductName);
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(kVersion, "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major),
                                      static_cast<guint64>(minor), static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace

int run(int argc, char** argv) {
  remember_command_line(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto launch = parse_command_line(args, current_folder());
  if (!launch) {
    std::fprintf(stderr, "kelvorin: %s\n", launch.error().c_str());
    return kUsageExitStatus;
  }
  if (launch->action == LaunchAction::kShowHelp) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (launch->action == LaunchAction::kShowVersion) {
    std::fputs(version_text().c_str(), stdout);
    return 0;
  }
  const Options options{launch->automation};

  // A launch that waits for its own tab does not own the window: closing its
  // tab must end its wait and leave the window and the other tabs as they
  // are. It starts the window as a process of its own and then hands its
  // comparison over like any later launch.
  const bool waits = launch->wait || launch->action == LaunchAction::kMerge;
  // Where that cannot be done (no session bus) this process shows the window
  // itself, as before.
  if (waits && wants_single_instance(*launch) && !window_is_running()) {
    start_window_process(launch->automation);
  }

  // A window already runs in this session: it shows the comparison instead.
  LaunchHost* launches = nullptr;
  auto forwarded = forward_or_become_window(
      forwarded_arguments(*launch), wants_single_instance(*launch),
      [&launches](GApplicationCommandLine* line, const std::vector<std::string>& a,
                  const std::string& cwd) {
        if (launches == nullptr) return 1;
        return launches->forwarded(line, a, cwd);
      });
  if (forwarded) return *forwarded;

  // 1. The toolkit, on the main thread.
  if (!gtk_init_check(&argc, &argv)) {
    return fatal(
        "画面（ディスプレイ）に接続できないため起動できません。DISPLAY を確認してください。");
  }

  // 2. The application: one empty engine state and the command table.
  // Both live until the process ends; they are never destroyed while a
  // command thread may still hold them.
  auto* state = new engine::NativeEngineState();
  auto* table = new engine::CommandTable();
  engine::register_all_commands(*table);
  // The command line's files reach the page through the launch commands only.
  auto* events = new WebViewEvents();
  launches = new LaunchHost(*state, *events);
  register_launch_commands(*table, launches->board());
  register_file_watch_commands(*table, *new FileWatch(*state, *events));
  if (auto own = launches->submit_own(*launch); !own) {
    std::fprintf(stderr, "kelvorin: %s\n", own.error().c_str());
    return kUsageExitStatus;
  }
  OnlineHost* online = register_online(*table, options.automation);
  // The page's storage, checked before the web engine opens it.
  gchar* page_data = g_build_filename(g_get_user_data_dir(), kApplicationId, nullptr);
  const auto* storage = new StorageReport(check_storage(page_data, std::time(nullptr)));
  // The files the user picked, so that their tabs can open them again after a restart.
  gchar* picks = g_build_filename(page_data, "picked-files.json", nullptr);
  state->set_pick_memory(std::make_shared<engine::PickMemory>(picks));
  g_free(picks);
  // The files the page may save back to, so that a restored tab still saves to its file.
  gchar* chosen = g_build_filename(page_data, "chosen-files.json", nullptr);
  state->set_chosen_file_memory(std::make_shared<engine::ChosenFileMemory>(chosen));
  g_free(chosen);
  g_free(page_data);
  register_storage_commands(*table, *storage);

  // 3. The application context, on a thread with a large stack.
  auto app = build_app_context_on_large_stack(*table);
  if (!app) return fatal(app.error());

  // 4. The "main" window.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, app->window_label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), app->title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), app->width, app->height);
  GdkGeometry hints{};
  hints.min_width = app->min_width;
  hints.min_height = app->min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_window_icons(GTK_WINDOW(window));

  WebKitWebContext* context = make_web_context(*app, options, *storage);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* dialogs = new GtkFileDialogs(GTK_WINDOW(window));
  auto* bridge = new Bridge(*table, *state, *dialogs, *events);
  dialogs->continue_on([bridge](std::function<void()> task) { bridge->post(std::move(task)); });
  bridge->attach(content);

  auto* automation = new Automation();
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), automation);
  }
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  automation->view = view;
  events->set_view(view);
  online->follow_color_scheme(*events);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, g_getenv("KELVORIN_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_write_console_messages_to_stdout(
      settings, g_getenv("KELVORIN_CONSOLE") != nullptr);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(
      settings, acceleration_policy(read_display_settings(*app).compositing));

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), new Options(options));
  g_signal_connect(view, "print", G_CALLBACK(on_print), window);
  connect_script_dialogs(view, GTK_WINDOW(window));
  connect_downloads(context, GTK_WINDOW(window));
  connect_page_file_chooser(view, GTK_WINDOW(window));

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  launches->set_window(window);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(+[](LaunchHost* l) {
                             l->window_closed();
                             quit_after_storage_commits();
                           }),
                           launches);
  // The close button, window.close() and an automation session's close end the program,
  // a moment after the window has gone, once the storage has kept the page's last writes.
  connect_orderly_close(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(view, app->entry_uri.c_str());
  gtk_widget_show_all(window);

  // 5. The event loop, until the window closes.
  gtk_main();

  // Running comparisons stop with the process; nothing of them is kept.
  state->shut_down();
  discard_private_copy(*storage);
  return launches->exit_status();
}

}  // namespace kelvorin::host
