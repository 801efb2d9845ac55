/*
 * Assembles the fixed start-up configuration from literals and build-time macros: identity, two
 * windows, the content security policy, updater settings and the table of which window may call
 * which operation. buildAppContext() calls the other public functions, puts their results into one
 * AppContext and checks the size of the grant table before returning it. Window labels tie the
 * parts together: windowSettings() sets them and windowGrants() repeats them as plain strings. The
 * http grants are tied to their URL scopes by number, so both sides have to change together.
 */
#include "app_context.h"

#include <sstream>
#include <stdexcept>

namespace tovimar::config {

using platform::GrantEntry;
using platform::GrantTable;
using platform::HttpUrlScope;
using platform::Json;
using platform::Rgba;
using platform::UrlPattern;
using platform::WindowSettings;

// The text and the numeric version come from the same three macros, so they cannot disagree. The
// constexpr braces need macros that expand to constants fitting into unsigned; a negative one
// fails the build.
AppIdentity appIdentity() {
  constexpr SemVer version{TOVIMAR_VERSION_MAJOR, TOVIMAR_VERSION_MINOR, TOVIMAR_VERSION_PATCH};
  return AppIdentity{"Tovimar", version.text(), version, "io.tovimar.app", "Tovimar Windows desktop",
                     "Tovimar", "tovimar"};
}

// Labels are keys, not captions: GrantTable::check() compares them exactly, so a label renamed
// here but not in windowGrants() leaves that window without a permitted operation.
std::vector<WindowSettings> windowSettings() {
  WindowSettings main;
  main.label = "main";
  main.url = "desktop.html";
  main.title = "Tovimar";
  main.width = 1280;
  main.height = 820;
  main.minWidth = 900;
  main.minHeight = 620;
  main.center = true;
  main.focus = true;
  main.visible = true;
  main.decorations = true;
  main.transparent = false;
  main.alwaysOnBottom = false;
  main.skipTaskbar = false;
  main.dragDropEnabled = false;
  main.backgroundColor = Rgba{250, 250, 250, 255};

  // Without decorations this window has no native frame to be moved or resized by; windowGrants()
  // gives its page start_dragging and start_resize_dragging for that.
  WindowSettings widget;
  widget.label = "desktop-widget";
  widget.url = "widget.html";
  widget.title = "Tovimar 桌面小组件";
  widget.width = 340;
  widget.height = 480;
  widget.minWidth = 300;
  widget.minHeight = 360;
  widget.center = false;
  widget.focus = false;
  widget.visible = false;
  widget.decorations = false;
  widget.transparent = true;
  widget.alwaysOnBottom = true;
  widget.skipTaskbar = true;
  widget.dragDropEnabled = true;
  widget.backgroundColor = Rgba{0, 0, 0, 0};
  // Hidden at start: its page waits for the main page's first paint, or until it is shown.
  widget.loadAfterFirstPaint = true;
  return {main, widget};
}

// WebKit matches a source's scheme literally: an http(s) source does not admit a WebSocket to the
// same server, so each planner server is also listed with its ws(s) origin for the live channel.
static std::string withSocketOrigins(const std::string& sources) {
  std::string out;
  std::istringstream in(sources);
  // Extraction with >> splits on any run of whitespace, so extra blanks in the list do not matter
  // and an empty list gives an empty string.
  for (std::string source; in >> source;) {
    out += (out.empty() ? "" : " ") + source;
    // rfind at position 0 is a prefix test. substr(8) and substr(7) cut the scheme with its
    // slashes and keep host and port. An https source for host a followed by an http source for
    // host b becomes four entries: https a, wss a, http b, ws b. Any other source is copied
    // without a partner.
    if (source.rfind("https://", 0) == 0) out += " wss://" + source.substr(8);
    else if (source.rfind("http://", 0) == 0) out += " ws://" + source.substr(7);
  }
  return out;
}

std::string contentSecurityPolicy() {
  const std::string captcha = TOVIMAR_CSP_CAPTCHA_HOSTS;      // three delivery hosts
  const std::string captchaConnect = TOVIMAR_CSP_CAPTCHA_CONNECT;  // one host, its domain's wildcard
  const std::string captchaCloud = TOVIMAR_CSP_CAPTCHA_CLOUD;  // the cloud-service domain's wildcard
  const std::string fontCss = TOVIMAR_CSP_FONT_CSS_HOST;
  const std::string releases = TOVIMAR_CSP_RELEASE_HOSTS;  // code host and its two download hosts
  const std::string servers = withSocketOrigins(TOVIMAR_CSP_SERVER_HOSTS);  // default planner server and its sibling
  const std::string ipc = "ipc: http://ipc.localhost https://ipc.localhost";
  // With default-src 'none', a fetch type that has no directive of its own here, such as media, is
  // blocked. base-uri, frame-ancestors and form-action do not fall back to default-src, so
  // dropping one of them lifts that restriction altogether. A new remote host must be added to
  // each directive under which pages load from it.
  std::vector<std::string> directives = {
      "default-src 'none'",
      "script-src 'self' " + captcha,
      "style-src 'self' 'unsafe-inline' " + fontCss + " " + captcha,
      // The design fonts are built into the program; the system's own are not fetched.
      "font-src 'self'",
      "img-src 'self' data: blob: " + captcha,
      "connect-src 'self' " + ipc + " " + captchaConnect + " " + captchaCloud + " " + releases + " " + servers,
      "frame-src 'self' " + captcha + " " + captchaCloud,
      "worker-src 'self'",
      "manifest-src 'self'",
      "object-src 'none'",
      "base-uri 'self'",
      "frame-ancestors 'none'",
      "form-action 'self'",
  };
  std::string policy;
  // The separator goes before every directive but the first, so the policy has no leading or
  // trailing semicolon. A semicolon inside one of the host macros would end its directive early.
  for (const auto& d : directives) policy += (policy.empty() ? "" : "; ") + d;
  return policy;
}

Json updaterSettings() {
  // The endpoint list is deliberately present but empty, so this configuration itself names no
  // update server; only the key and the install mode carry values.
  return Json{{"endpoints", Json::array()},
              {"pubkey", TOVIMAR_UPDATER_PUBKEY},
              {"windows", Json{{"installMode", "passive"}}}};
}

namespace {
// The operations every window gets, 92 in all. The list is built on the first call and kept for
// the life of the program, so the returned reference stays valid.
const std::vector<std::string>& defaultOperations() {
  static const std::vector<std::string> ops = [] {
    std::vector<std::string> out;
    auto group = [&out](const std::string& plugin, std::initializer_list<const char*> names) {
      for (const char* n : names) out.push_back("plugin:" + plugin + "|" + n);
    };
    group("app", {"name", "version", "identifier", "bundle_type", "shell_version", "supports_multiple_windows",
                  "register_listener", "remove_listener"});
    group("event", {"emit", "emit_to", "listen", "unlisten"});
    group("image", {"from_bytes", "from_path", "new", "rgba", "size"});
    group("menu", {"new", "create_default", "get", "items", "text", "is_checked", "is_enabled", "append",
                   "prepend", "insert", "remove", "remove_at", "set_text", "set_checked", "set_enabled",
                   "set_icon", "set_accelerator", "popup", "set_as_app_menu", "set_as_window_menu",
                   "set_as_windows_menu_for_app", "set_as_help_menu_for_app"});
    group("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                   "resolve_directory"});
    group("resources", {"close"});
    group("tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
                   "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
                   "set_title", "set_tooltip", "set_visible"});
    group("webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
    group("window", {"activity_name", "available_monitors", "current_monitor", "primary_monitor",
                     "monitor_from_point", "cursor_position", "get_all_windows", "inner_position", "inner_size",
                     "outer_position", "outer_size", "scale_factor", "scene_identifier", "theme", "title",
                     "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
                     "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
                     "is_minimized", "is_resizable", "is_visible"});
    return out;
  }();
  return ops;
}

// The position in this list picks the URL scope in windowGrants(): entry i uses scope 1 + i for
// the main window and 6 + i for the widget. A sixth entry would give the main window scope 6,
// which is the widget's, and the widget scope 11, which does not exist, so the numbering must be
// widened first.
const std::vector<std::string> kHttpOperations = {"plugin:http|fetch", "plugin:http|fetch_cancel",
                                                   "plugin:http|fetch_send", "plugin:http|fetch_read_body",
                                                   "plugin:http|fetch_cancel_body"};

std::vector<std::string> prefixed(const std::string& plugin, std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back("plugin:" + plugin + "|" + n);
  return out;
}
}  // namespace

// Collects grants per operation name, with one entry for each window that may call it. As it
// stands, the main window holds 122 operations (all but start_resize_dragging), the widget 116 (no
// dialog or updater ones) and the reminder window the 92 defaults.
GrantTable windowGrants() {
  GrantTable table;
  auto grant = [&table](const std::string& op, const std::string& window, std::optional<int> scope = std::nullopt) {
    table.grants[op].push_back(GrantEntry{window, true, scope});
  };
  // "desktop-reminder" is not among windowSettings(), since that window is made at run time; its
  // label still has to be listed here for its page to call anything.
  for (const char* window : {"main", "desktop-widget", "desktop-reminder"})
    for (const auto& op : defaultOperations()) grant(op, window);
  grant("plugin:window|start_dragging", "main");
  grant("plugin:window|start_dragging", "desktop-widget");
  grant("plugin:window|start_resize_dragging", "desktop-widget");
  for (std::size_t i = 0; i < kHttpOperations.size(); ++i) {
    // The scope matters only to GrantTable::checkHttp(), which refuses every URL for an entry that
    // has none.
    grant(kHttpOperations[i], "main", static_cast<int>(1 + i));
    grant(kHttpOperations[i], "desktop-widget", static_cast<int>(6 + i));
  }
  auto notifications = prefixed("notification", {"show", "notify", "batch", "cancel", "get_active", "get_pending",
                                                  "remove_active", "check_permissions", "is_permission_granted",
                                                  "permission_state", "request_permission", "register_action_types",
                                                  "register_listener", "remove_listener", "create_channel",
                                                  "delete_channel", "list_channels"});
  for (const auto& op : notifications) {
    grant(op, "main");
    grant(op, "desktop-widget");
  }
  for (const auto& op : prefixed("dialog", {"message", "open", "save"})) grant(op, "main");
  for (const auto& op : prefixed("updater", {"check", "download", "install", "download_and_install"}))
    grant(op, "main");

  // A host of "*" matches every host, and a port left out matches every port.
  auto pattern = [](std::string scheme, std::string host = "*", std::optional<int> port = std::nullopt) {
    UrlPattern p;
    p.scheme = std::move(scheme);
    p.host = std::move(host);
    p.port = port;
    return p;
  };
  HttpUrlScope mainScope{{pattern("https"), pattern("http")}, {}};
  // The widget reaches any https host, but plain http only on this machine at port 1420. Both
  // spellings of the local host are needed because hosts are compared as text, without name
  // resolution.
  HttpUrlScope widgetScope{{pattern("https"), pattern("http", "localhost", 1420), pattern("http", "127.0.0.1", 1420)},
                           {}};
  for (int id = 1; id <= 5; ++id) table.scopes[id] = mainScope;
  for (int id = 6; id <= 10; ++id) table.scopes[id] = widgetScope;
  return table;
}

AppContext buildAppContext() {
  AppContext context{appIdentity(), windowSettings(), contentSecurityPolicy(), updaterSettings(), windowGrants(),
                     kStyleNoncePlaceholder};
  // Counts distinct operation names, not entries: 92 defaults, 2 drag operations, 5 http, 17
  // notification, 3 dialog and 4 updater make 123. Granting a listed operation to another window
  // leaves the count alone; adding or removing a name means changing this number, or start-up
  // throws.
  if (context.grants.grants.size() != 123) throw std::logic_error("the grant table must hold 123 operations");
  return context;
}

}  // namespace tovimar::config
