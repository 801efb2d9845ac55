/*
 * Runs the application shell on GTK and WebKit: it builds the web context and the windows, serves
 * the embedded pages and carries messages between pages and program. The builder initializes the
 * plugins and then GTK; once the main loop runs, a start-up callback creates the context, then the
 * windows, then calls the setup hook. A page message is checked against its window's token and the
 * grants, then goes to the shell's own operations, a plugin or the command handler. Answers return
 * through a responder that posts to the main thread, while events reach pages as function calls.
 */
#include "gtk_shell.h"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "../ipc.h"
#include "../session_services.h"
#include "../startup_trace.h"
#include "gtk_internal.h"
#include "gtk_tray.h"

namespace tovimar::platform {

namespace {

// Delivers an event to a page: a fixed function body that hands the payload to the callbacks
// the page registered; the event travels as arguments, never as script text, and once per
// page however many of its listeners hear it.
constexpr std::string_view kDeliverEvent =
    "const ipc = window.__TOVIMAR_IPC__;"
    "return ipc ? ipc.deliver(JSON.parse(listeners), event, payload) : 0;";

// The longest start-up waits for the first page's paint before it loads the held-back pages.
constexpr guint kDeferredPagesWait = 5;

// Heap box that carries a std::function through GLib's untyped callback pointer; freeMainTask
// deletes it when the source goes, whether or not it ran.
struct MainTask {
  std::function<void()> fn;
};

gboolean runMainTask(gpointer data) {
  static_cast<MainTask*>(data)->fn();
  return G_SOURCE_REMOVE;
}

void freeMainTask(gpointer data) { delete static_cast<MainTask*>(data); }

// Empty for an address that does not parse or has no host, which serveScheme then answers with
// 404.
std::string hostOf(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  g_uri_unref(parsed);
  return host;
}

// The application's version ("major.minor.micro") as the automation session reports it.
void setVersion(WebKitApplicationInfo* info, const std::string& version) {
  // Parts the text lacks stay zero: 2.5 gives 2, 5 and 0.
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
}

// Answers a request for the application's own scheme from the embedded files. Only the host app is
// served; the content security policy travels as a header when the response carries one.
void serveScheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  ServeResponse response;
  if (hostOf(uri) == "app") {
    response = serveEmbedded(shell->config().files, shell->config().policy, path ? path : "/");
  } else {
    response = ServeResponse{404, "text/plain; charset=utf-8", "Not Found", std::nullopt};
  }
  auto size = static_cast<gint64>(response.body.size());
  // g_bytes_new copies the body, so the stream stays readable after response goes out of scope.
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status),
                                        response.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(answer, response.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response.contentType.c_str());
  if (response.contentSecurityPolicy)
    soup_message_headers_append(headers, "Content-Security-Policy",
                                response.contentSecurityPolicy->c_str());
  // Takes ownership of the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
}

}  // namespace

// The answer to one page message, sendable once from any thread.
namespace {
// Holds a reference on the reply and on the context until the posted answer has run. The first
// resolve or reject wins and later ones do nothing. The shell is held by reference and has to
// outlive the responder.
class GtkReply final : public Responder {
 public:
  GtkReply(GtkShell& shell, WebKitScriptMessageReply* reply, JSCContext* context)
      : shell_(shell), reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  // A responder dropped unanswered still rejects, so the page's call is not left waiting.
  ~GtkReply() override {
    if (!done_) finish(false, "The desktop shell gave no answer");
  }
  // Invalid UTF-8 in a value is replaced instead of making dump throw.
  void resolve(Json value) override {
    finish(true, value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  void reject(std::string text) override { finish(false, std::move(text)); }

 private:
  void finish(bool ok, std::string text) {
    // The exchange is one atomic step, so of two threads answering together exactly one goes on
    // and the references are released once.
    if (done_.exchange(true)) return;
    // Plain copies, because the task may run after this responder is destroyed; the task then owns
    // the two references.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    shell_.postToMain([reply, context, ok, text = std::move(text)]() {
      if (ok) {
        // The page parses the text itself: values passed as objects lose their key order.
        JSCValue* value = jsc_value_new_string(context, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, text.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  GtkShell& shell_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> done_{false};
};

}  // namespace

// Returns a floating variant, which the call it is passed to takes over. Integers are tested
// before general numbers because is_number is true for them as well: 3 becomes an int64, 3.5 a
// double.
GVariant* toVariant(const Json& value) {
  if (value.is_string()) return g_variant_new_string(value.get_ref<const std::string&>().c_str());
  if (value.is_boolean()) return g_variant_new_boolean(value.get<bool>());
  if (value.is_number_integer()) return g_variant_new_int64(value.get<std::int64_t>());
  if (value.is_number()) return g_variant_new_double(value.get<double>());
  // Anything else goes as its JSON text.
  return g_variant_new_string(value.dump().c_str());
}

std::shared_ptr<Responder> makeReply(GtkShell& shell, WebKitScriptMessageReply* reply, JSCContext* context) {
  return std::make_shared<GtkReply>(shell, reply, context);
}

// ---- the shell ----

GtkShell::GtkShell(ShellConfig config, std::vector<std::unique_ptr<Plugin>> plugins,
                   CommandHandler handler, std::function<Status(App&)> setup)
    : config_(std::move(config)), plugins_(std::move(plugins)), handler_(std::move(handler)),
      setup_(std::move(setup)), mainThread_(std::this_thread::get_id()) {}

GtkShell::~GtkShell() = default;

// Goes in the order the plugins were added and stops at the first failure, whose text gets the
// plugin's name in front, as in "updater: the updater settings are not an object".
Status GtkShell::initializePlugins() {
  for (auto& plugin : plugins_) {
    auto status = plugin->initialize(*this);
    if (!status) return err(plugin->name() + ": " + status.error());
  }
  return {};
}

// Can be called from any thread. The task is queued even when the caller is on the main thread, so
// it never runs inside this call; posted tasks run in order.
void GtkShell::postToMain(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, runMainTask, new MainTask{std::move(task)}, freeMainTask);
}

// The code is stored now and returned by run once the loop ends; quitting is posted so that it
// happens on the main thread. The level check avoids calling gtk_main_quit with no loop running.
void GtkShell::exit(int code) {
  exitCode_ = code;
  postToMain([] {
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

Window* GtkShell::window(std::string_view label) { return webWindow(label); }

GtkWebWindow* GtkShell::webWindow(std::string_view label) {
  for (auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

// Empty for a view that belongs to none of the windows, such as the one made for an automation
// session.
std::string GtkShell::labelOf(WebKitWebView* view) const {
  for (const auto& w : windows_)
    if (w->view() == view) return w->label();
  return {};
}

void GtkShell::windowGone(const std::string& label) {
  events_.forgetWindow(label);
  // The object stays until the shell ends (GTK still unwinds its signal handlers); it is
  // only taken out of the label lookup.
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if ((*it)->label() == label) {
      // Taken out of the list without being deleted, because the call may come from one of the
      // window's own signal handlers. The idle callback deletes it after those have returned.
      GtkWebWindow* gone = it->release();
      windows_.erase(it);
      g_idle_add(
          [](gpointer p) -> gboolean {
            delete static_cast<GtkWebWindow*>(p);
            return G_SOURCE_REMOVE;
          },
          gone);
      return;
    }
  }
}

// Succeeds without doing anything when nobody listens. A window that is no longer found is
// skipped, but the first failed page call ends the loop, and windows after it do not get the
// event.
Status GtkShell::emit(std::string_view event, const Json& payload, const EventTarget& target) {
  auto deliveries = events_.deliveries(event, target);
  if (deliveries.empty()) return {};
  std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  for (const auto& delivery : deliveries) {
    GtkWebWindow* w = webWindow(delivery.window);
    if (!w) continue;
    // Callback and listener id go as pairs: callbacks 7 and 9 with ids 1 and 2 make [[7,1],[9,2]],
    // sent as text for the script's JSON.parse.
    Json listeners = Json::array();
    for (const auto& [callback, id] : delivery.callbacks) listeners.push_back(Json::array({callback, id}));
    Json args{{"listeners", listeners.dump()}, {"event", event}, {"payload", text}};
    if (auto s = w->callPageFunction(kDeliverEvent, args); !s) return s;
  }
  return {};
}

TrayIcon* GtkShell::trayById(std::string_view id) {
  for (auto& t : trays_)
    if (t->id() == id) return t.get();
  return nullptr;
}

// The shell keeps the icon and the caller gets a pointer it must not delete. The id is checked
// before the spec is moved away.
Result<TrayIcon*> GtkShell::createTray(TraySpec spec) {
  if (trayById(spec.id)) return err("a tray icon with the id " + spec.id + " exists already");
  auto tray = GtkTrayIcon::create(config_.identifier, std::move(spec));
  if (!tray) return err(tray.error());
  trays_.push_back(std::move(*tray));
  return trays_.back().get();
}

// Runs before the windows are made, since their views need the context. The shell is passed to the
// scheme and download handlers as a raw pointer, so it has to outlive their use.
void GtkShell::createWebContext() {
  auto data = dataHome();
  auto cache = cacheHome();
  std::string dataDir = (data ? *data : std::string("/tmp")) + "/" + config_.identifier + "/webkit";
  std::string cacheDir = (cache ? *cache : std::string("/tmp")) + "/" + config_.identifier + "/webkit";
  // The context decides once for the whole process whether pages may composite with GL (GTK's GL
  // is set up at init for the same reason): the transparent windows shown later need it, so it
  // stays on here and only the opaque windows' views go without it.
  dataManager_ = webkit_website_data_manager_new("base-data-directory", dataDir.c_str(),
                                                 "base-cache-directory", cacheDir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(dataManager_);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context_, config_.scheme.c_str(), serveScheme, this, nullptr);
  installDownloadHandling(context_, *this);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, config_.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config_.scheme.c_str());

  // The pages' own notifications (the focus views) are allowed for the application origin.
  std::string origin = config_.scheme + "://app";
  WebKitSecurityOrigin* own = webkit_security_origin_new_for_uri(origin.c_str());
  GList* allowed = g_list_append(nullptr, own);
  webkit_web_context_initialize_notification_permissions(context_, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(own);

  if (config_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       auto* shell = static_cast<GtkShell*>(self);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, shell->config().productName.c_str());
                       setVersion(info, shell->config().version);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) -> WebKitWebView* {
                                          auto* sh = static_cast<GtkShell*>(s);
                                          // Built with g_object_new because control by automation
                                          // is a construct-only property. The view stays out of
                                          // windows_, so label lookups and emitted events do not
                                          // reach it.
                                          auto* view = WEBKIT_WEB_VIEW(g_object_new(
                                              WEBKIT_TYPE_WEB_VIEW, "web-context", sh->context(),
                                              "is-controlled-by-automation", TRUE, nullptr));
                                          GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
                                          gtk_window_set_default_size(GTK_WINDOW(w), 800, 600);
                                          // The driver's own browsing context shows none of the
                                          // program's pages; it starts minimised so it does not
                                          // cover the program's windows on screen.
                                          gtk_window_iconify(GTK_WINDOW(w));
                                          gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(view));
                                          g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), w);
                                          gtk_widget_show_all(w);
                                          return view;
                                        }),
                                        shell);
                     }),
                     this);
  }
}

// The windows come before the setup hook so that the hook can find them by label.
void GtkShell::onReady() {
  startupMark("web-context-start");
  createWebContext();
  startupMark("web-context-end");
  WebKitWebView* first = nullptr;
  bool watching = false;
  for (const auto& settings : config_.windows) {
    if (!settings.create) continue;
    windows_.push_back(std::make_unique<GtkWebWindow>(*this, settings, first));
    if (!first) first = windows_.back()->view();
    // One window is watched: the first that does not itself wait for the paint.
    if (!watching && !settings.loadAfterFirstPaint) {
      windows_.back()->watchFirstPaint();
      watching = true;
    }
  }
  // A first page that never paints (its window hidden, its web process gone) holds nothing
  // back for long.
  g_timeout_add_seconds(
      kDeferredPagesWait,
      [](gpointer self) -> gboolean {
        static_cast<GtkShell*>(self)->firstPagePainted();
        return G_SOURCE_REMOVE;
      },
      this);
  if (setup_) {
    auto status = setup_(*this);
    if (!status) {
      std::fprintf(stderr, "Failed to setup app: %s\n", status.error().c_str());
      std::fflush(stderr);
      exitCode_ = 101;
      // Called directly because onReady already runs inside the main loop; run then returns 101.
      gtk_main_quit();
    }
  }
}

// Can run more than once, on the paint and again when the timer fires, so loadDeferredPage has to
// bear repeated calls.
void GtkShell::firstPagePainted() {
  for (auto& w : windows_) w->loadDeferredPage();
}

int GtkShell::run() {
  running_ = true;
  // High priority puts onReady ahead of tasks queued with postToMain during the build, so those
  // find the windows in place.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) -> gboolean {
        static_cast<GtkShell*>(self)->onReady();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  // SIGTERM and SIGINT (Ctrl+C in a terminal) end the program as the tray's Quit does, so it can
  // be quit cleanly where the desktop shows no tray icon.
  for (int signal : {SIGTERM, SIGINT}) {
    // GLib delivers the signal through the main loop, so the handler may call ordinary code;
    // G_SOURCE_CONTINUE keeps it installed for a further signal.
    g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<GtkShell*>(self)->exit(0);
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  gtk_main();
  return exitCode_;
}

// Sorts a page message by its command. Names starting with plugin: go to builtin, where a grant
// may admit a page that is not local; other names need the application's own page and then go to
// the command handler.
void GtkShell::handleMessage(GtkWebWindow& from, Json message, std::shared_ptr<Responder> responder) {
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    responder->reject("invalid IPC message");
    return;
  }
  std::string command = message["cmd"].get<std::string>();
  // Moved out, never copied: a copy walks the whole value.
  Json args = Json::object();
  if (auto it = message.find("args"); it != message.end()) args = std::move(*it);
  // Only the top frame's page holds the document's token; a message without it (from another
  // frame, or from a page the IPC object was not put into) is answered as from a foreign origin.
  bool fromPage = !from.ipcToken().empty() && message.contains("token") && message["token"].is_string() &&
                  message["token"].get<std::string>() == from.ipcToken();
  // Two separate conditions: the message carries the window's token, and the window reports that
  // its page is local.
  bool local = fromPage && from.isLocalPage();
  if (command.rfind("plugin:", 0) == 0) {
    builtin(from, local, command, args, std::move(responder));
    return;
  }
  // The program's commands answer only the application's own pages.
  if (!local) {
    responder->reject("Command " + command + " not allowed by ACL");
    return;
  }
  // The responder is shared, not moved, because it is needed below if the handler turns the
  // command down.
  Invocation call{command, std::move(args), from.label(), responder};
  if (!handler_ || !handler_(*this, std::move(call))) responder->reject("Command " + command + " not found");
}

// Checks the grant before touching the arguments. Event and dragging operations are done here;
// others are offered to the plugins in turn until one returns true.
void GtkShell::builtin(GtkWebWindow& from, bool local, const std::string& op, const Json& args,
                       std::shared_ptr<Responder> responder) {
  if (auto granted = config_.grants.check(op, from.label(), local); !granted) {
    responder->reject(granted.error());
    return;
  }
  // args.at and get throw on a missing or wrongly typed argument; the catch below turns that into
  // a rejection.
  try {
    if (op == "plugin:event|listen") {
      std::optional<std::string> target;
      if (args.contains("target") && args["target"].is_object() && args["target"].contains("label") &&
          args["target"]["label"].is_string())
        target = args["target"]["label"].get<std::string>();
      auto handler = unsignedArgument(args, "handler");
      if (!handler) return responder->reject("invalid args for " + op + ": " + handler.error());
      auto id = events_.listen(from.label(), args.at("event").get<std::string>(), target, *handler);
      if (!id) return responder->reject(id.error());
      // The page gives this number back as eventId to unlisten.
      responder->resolve(*id);
      return;
    }
    if (op == "plugin:event|unlisten") {
      auto id = unsignedArgument(args, "eventId");
      if (!id) return responder->reject("invalid args for " + op + ": " + id.error());
      events_.unlisten(from.label(), args.at("event").get<std::string>(), *id);
      responder->resolve(nullptr);
      return;
    }
    if (op == "plugin:window|start_dragging") {
      auto status = from.startDragging();
      if (status) responder->resolve(nullptr);
      else responder->reject(status.error());
      return;
    }
    auto bar = op.find('|');
    // Seven is the length of "plugin:", and what follows up to the bar is the plugin's name. In
    // plugin:http|x the bar is at 11, so four characters give http and the operation is x; without
    // a bar the operation is empty.
    std::string plugin = op.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    std::string operation = bar == std::string::npos ? std::string() : op.substr(bar + 1);
    for (auto& p : plugins_)
      if (p->name() == plugin && p->call(*this, operation, args, from.label(), responder)) return;
  } catch (const nlohmann::json::exception& e) {
    responder->reject("invalid args for " + op + ": " + e.what());
    return;
  }
  responder->reject(op + " is not supported by this shell");
}

// ---- builder ----

Builder::Builder(ShellConfig config) : config_(std::move(config)) {}

// The order of these calls sets the order of initialization and of the lookup in builtin.
Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invokeHandler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(std::function<Status(App&)> hook) {
  setup_ = std::move(hook);
  return *this;
}

// Moves the collected parts into the shell, so a builder builds once. On failure the error text is
// returned and the shell made so far is destroyed with its ShellPtr.
Result<ShellPtr> Builder::build(int argc, char** argv) {
  ShellPtr shell(new GtkShell(std::move(config_), std::move(plugins_), std::move(handler_),
                              std::move(setup_)));
  // Windows are placed and stacked by the program, which Wayland does not allow a client.
  gdk_set_allowed_backends("x11");
  // Plugins come before GTK is initialized, so a second copy can hand over its arguments and end
  // without opening the display.
  if (auto status = shell->initializePlugins(); !status) return err(status.error());
  startupMark("gtk-init-start");
  if (!gtk_init_check(&argc, &argv)) return err("cannot open the display");
  startupMark("gtk-init-end");
  return shell;
}

int runShell(GtkShell& shell) { return shell.run(); }

// Deletes the shell here, where its type is complete.
void ShellDeleter::operator()(GtkShell* shell) const { delete shell; }

}  // namespace tovimar::platform
