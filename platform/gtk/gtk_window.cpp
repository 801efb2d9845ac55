/*
 * Builds a top-level GTK window around a WebKit view and carries traffic between its page, GTK and
 * the shell. Signals reach static callbacks, which recover the window from `self` and dispatch a
 * WindowEvent or call the shell. A page message is measured, written as JSON, parsed and passed on
 * with a responder, while calls into the page go through callPageFunction. Load events renew the
 * page's IPC token and start the wait for the first paint, after which held-back pages may load.
 * Position and size methods speak physical pixels, but GTK works in logical ones. The destroyed_
 * flag ties the teardown paths together.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../ipc.h"
#include "../startup_trace.h"
#include "gtk_internal.h"
#include "gtk_shell.h"

namespace tovimar::platform {

namespace {
// Declared early because callPageFunction uses it above its definition.
GVariant* argumentDictionary(const Json& arguments);

// The methods below divide by this, so it is at least 1.
int scaleOf(GtkWindow* w) {
  int s = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  return s > 0 ? s : 1;
}
}  // namespace

GtkWebWindow::GtkWebWindow(GtkShell& shell, const WindowSettings& s, WebKitWebView* relatedView)
    : shell_(shell), label_(s.label), transparent_(s.transparent), resizable_(s.resizable) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, s.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(std::lround(s.width)),
                              static_cast<int>(std::lround(s.height)));
  GdkGeometry geometry{};
  int hints = 0;
  // GTK takes a limit as a pair, so a missing half gets a neutral value: a minimum width of 400
  // alone becomes 400 by 0, and a maximum width of 800 alone becomes 800 by 32767.
  if (s.minWidth || s.minHeight) {
    geometry.min_width = static_cast<int>(std::lround(s.minWidth.value_or(0)));
    geometry.min_height = static_cast<int>(std::lround(s.minHeight.value_or(0)));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (s.maxWidth || s.maxHeight) {
    geometry.max_width = static_cast<int>(std::lround(s.maxWidth.value_or(G_MAXINT16)));
    geometry.max_height = static_cast<int>(std::lround(s.maxHeight.value_or(G_MAXINT16)));
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  gtk_window_set_resizable(window_, s.resizable);
  gtk_window_set_deletable(window_, s.closable);
  if (s.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  // A position needs both coordinates; with one alone, placement is left to the centring above or
  // to the window manager.
  if (s.x && s.y) gtk_window_move(window_, static_cast<int>(*s.x), static_cast<int>(*s.y));
  gtk_window_set_decorated(window_, s.decorations);
  gtk_window_set_keep_below(window_, s.alwaysOnBottom);
  gtk_window_set_keep_above(window_, s.alwaysOnTop);
  gtk_window_set_skip_taskbar_hint(window_, s.skipTaskbar);
  gtk_window_set_skip_pager_hint(window_, s.skipTaskbar);
  gtk_window_set_focus_on_map(window_, s.focus);
  gtk_window_set_accept_focus(window_, s.focusable);
  if (s.fullscreen) gtk_window_fullscreen(window_);
  if (s.maximized) gtk_window_maximize(window_);
  if (s.visibleOnAllWorkspaces) gtk_window_stick(window_);
  if (transparent_) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    // The visual must be chosen before the window is realized, further down. Where the screen has
    // no RGBA visual, the window keeps its default one.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    // Stops GTK from painting the theme's background, which would cover what onDraw puts there.
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }

  content_ = webkit_user_content_manager_new();
  // The name registered here and the detail after `::` in the signal below must match, or page
  // messages would not reach onScriptMessage.
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "tovimar", nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::tovimar", G_CALLBACK(onScriptMessage), this);
  std::string own = shell_.config().scheme + "://app/*";
  // Limits the injected scripts to the program's own pages; a page from elsewhere shown in this
  // window does not get them. The list ends with a null, as WebKit expects.
  const char* allow[] = {own.c_str(), nullptr};
  for (const auto& script : shell_.config().injectedScripts) {
    WebKitUserScript* user = webkit_user_script_new(script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_, user);
    webkit_user_script_unref(user);
  }

  // One web process for all windows: they share one origin and its storage anyway. Views that
  // an automation session drives cannot be related, so they get their own.
  if (relatedView && !shell_.config().automation) {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedView, "user-content-manager",
                                         content_, "is-controlled-by-automation", shell_.config().automation,
                                         nullptr));
  } else {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell_.context(),
                                         "user-content-manager", content_, "is-controlled-by-automation",
                                         shell_.config().automation, nullptr));
  }
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  if (shell_.config().automation) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  keepHiddenPageTimersOnTime(settings);
  // Opaque windows draw without GL compositing, which saves the web process a GL context;
  // transparent ones keep it (without it their translucent areas build up alpha).
  if (!transparent_) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  Rgba bg = s.backgroundColor.value_or(Rgba{255, 255, 255, 255});
  // Transparency wins over a configured background colour, which would otherwise hide the backdrop
  // behind the page.
  if (transparent_) bg = Rgba{0, 0, 0, 0};
  GdkRGBA rgba{bg.r / 255.0, bg.g / 255.0, bg.b / 255.0, bg.a / 255.0};
  webkit_web_view_set_background_color(view_, &rgba);

  g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(onFocusIn), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(onFocusOut), this);
  g_signal_connect(window_, "draw", G_CALLBACK(onDraw), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(onButtonPress), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
  installNavigationPolicy(view_, shell_.config().scheme, s.url, s.label == "main");
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     WindowEvent event{WindowEventKind::ScaleChanged};
                     static_cast<GtkWebWindow*>(self)->dispatch(event);
                   }),
                   this);
  connectPageNotifications(shell_, view_);
  // The page (or an automation session) asking to close its view closes the window.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  homeUri_ = shell_.config().scheme + "://app/" + s.url;
  // Only a window that starts hidden can wait. A visible one with loadAfterFirstPaint set loads at
  // once, as it would stand empty otherwise.
  pageDeferred_ = s.loadAfterFirstPaint && !s.visible;
  // Comes after the signals and the navigation policy are connected, so that they cover the first
  // load as well.
  if (!pageDeferred_) webkit_web_view_load_uri(view_, homeUri_.c_str());
  if (s.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (s.focus) gtk_window_present(window_);
  } else {
    // A hidden window exists all the same (titled, stacked, placed) until it is shown.
    gtk_widget_realize(GTK_WIDGET(window_));
  }
}

// Setting the flag before destroying the widget makes onDestroy return at once: no event is sent
// and windowGone is not called on an object that is already being destroyed.
GtkWebWindow::~GtkWebWindow() {
  if (!destroyed_ && window_) {
    destroyed_ = true;
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (content_) g_object_unref(content_);
}

void GtkWebWindow::destroy() {
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// The handler works on the caller's own event object, which is how onDelete gets its answer back.
void GtkWebWindow::dispatch(WindowEvent& event) {
  if (handler_) handler_(event);
}

gboolean GtkWebWindow::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkWebWindow*>(self);
  WindowEvent event{WindowEventKind::CloseRequested};
  w->dispatch(event);
  // TRUE stops GTK here and keeps the window open; FALSE lets it go on to destroy the window,
  // which then arrives in onDestroy.
  return event.preventClose ? TRUE : FALSE;
}

// GTK sends one signal for moves and resizes, so the new values are compared with the last ones.
// From 10,10 at 800 by 600 to 10,40 at the same size, only Moved is sent.
gboolean GtkWebWindow::onConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* w = static_cast<GtkWebWindow*>(self);
  int x, y, width, height;
  gtk_window_get_position(w->window_, &x, &y);
  gtk_window_get_size(w->window_, &width, &height);
  bool moved = x != w->lastX_ || y != w->lastY_;
  bool resized = width != w->lastW_ || height != w->lastH_;
  // Stored before the handlers run, so a configure event that arrives during one of them is
  // compared with the current values.
  w->lastX_ = x, w->lastY_ = y, w->lastW_ = width, w->lastH_ = height;
  if (moved) {
    WindowEvent event{WindowEventKind::Moved};
    w->dispatch(event);
  }
  if (resized) {
    WindowEvent event{WindowEventKind::Resized};
    w->dispatch(event);
  }
  return FALSE;
}

gboolean GtkWebWindow::onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  WindowEvent event{WindowEventKind::Focused, true};
  static_cast<GtkWebWindow*>(self)->dispatch(event);
  return FALSE;
}

gboolean GtkWebWindow::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  WindowEvent event{WindowEventKind::Focused, false};
  static_cast<GtkWebWindow*>(self)->dispatch(event);
  return FALSE;
}

gboolean GtkWebWindow::onDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  auto* w = static_cast<GtkWebWindow*>(self);
  if (!w->transparent_) return FALSE;
  Rgba tint = w->backdrop_.value_or(Rgba{0, 0, 0, 0});
  cairo_save(cr);
  cairo_set_source_rgba(cr, tint.r / 255.0, tint.g / 255.0, tint.b / 255.0, tint.a / 255.0);
  // SOURCE replaces the pixels together with their alpha. The default operator would blend the
  // tint over what is there, and a clear tint would erase nothing.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  // FALSE lets GTK go on to draw the web view on top of the tint.
  return FALSE;
}

gboolean GtkWebWindow::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<GtkWebWindow*>(self);
  // GDK owns the event only for the length of this call, so it is copied for startDragging. The
  // pointers inside the copy hold no references; use its plain numbers only. FALSE below lets the
  // page have the click too.
  w->lastPress_ = *event;
  w->havePress_ = true;
  return FALSE;
}

void GtkWebWindow::onDestroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkWebWindow*>(self);
  if (w->destroyed_) return;
  // Set before the handler runs, so a call to destroy() from inside it does nothing. After
  // windowGone the window is not touched again, since the shell owns it.
  w->destroyed_ = true;
  WindowEvent event{WindowEventKind::Destroyed};
  w->dispatch(event);
  w->shell_.windowGone(w->label_);
}

// The token travels as an argument rather than as part of the script text, so it needs no quoting.
// A page without the IPC object just answers false, and the answer is not read.
void GtkWebWindow::sendIpcToken() {
  (void)callPageFunction("const ipc = window.__TOVIMAR_IPC__; return ipc ? ipc.adoptToken(token) : false;",
                         Json{{"token", ipcToken_}});
}

void GtkWebWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent load, gpointer self) {
  auto* w = static_cast<GtkWebWindow*>(self);
  // Listeners are dropped at the start of the load, before the new document can register its own;
  // doing it later could remove those.
  if (load == WEBKIT_LOAD_STARTED) w->shell_.pageReloaded(w->label_);
  if (load == WEBKIT_LOAD_COMMITTED) {
    // A new document: a new token, handed to the top frame only (twice, in case the first call
    // reached the document being replaced; the page adopts the first it gets).
    w->ipcToken_ = randomNonce();
    w->sendIpcToken();
  }
  if (load != WEBKIT_LOAD_FINISHED) return;
  w->sendIpcToken();
  if (w->watchFirstPaint_) {
    // Cleared first, so one request to watch covers one page and later loads do not report again.
    w->watchFirstPaint_ = false;
    awaitFirstPaint(w->view_, w->shell_);
  }
  WindowEvent event{WindowEventKind::PageLoaded};
  w->dispatch(event);
}

namespace {
// Walks a page message, without recursion, before it is turned into JSON text: a message that
// shares one object many times over (each level holding the one below twice) would make that
// text, and the time to write it, grow exponentially. Answers the problem, or null.
constexpr const char* kMeasureMessage = R"JS((function (value, maxDepth, maxValues) {
  var count = 1;
  var pending = [[value, 1]];
  while (pending.length > 0) {
    var next = pending.pop();
    var item = next[0];
    var level = next[1];
    if (item === null || typeof item !== 'object') continue;
    if (level > maxDepth) return 'nested deeper than ' + maxDepth + ' levels';
    var size = Array.isArray(item) ? item.length : Object.keys(item).length;
    count += size;
    if (count > maxValues) return 'more than ' + maxValues + ' values';
    var keys = Object.keys(item);
    for (var i = 0; i < keys.length; i++) pending.push([item[keys[i]], level + 1]);
  }
  return null;
}))JS";
// Counts the root plus the members of each object every time it is reached: [[1,2],3] gives 1 + 2
// + 2 = 5. By count alone, nineteen levels that each hold the one below twice come to 1 + 2 + 4 +
// ... + 524288 = 1048575 and are refused, while eighteen come to 524287 and pass. An array counts
// by its length, so a sparse one is charged for its holes.
constexpr int kMaxIpcValues = 1000000;

// The problem with a page message, or an empty text when it can be written as JSON.
std::string measureMessage(JSCValue* value) {
  JSCContext* context = jsc_value_get_context(value);
  // The compiled function is kept on the page's context, so it is evaluated once per context; the
  // context holds the reference, and this code must not drop it.
  auto* measure = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(context), "tovimar-measure-message"));
  if (!measure) {
    measure = jsc_context_evaluate(context, kMeasureMessage, -1);
    g_object_set_data_full(G_OBJECT(context), "tovimar-measure-message", measure, g_object_unref);
  }
  // The arguments are pairs of type and value ended by G_TYPE_NONE. Nothing converts them, so the
  // depth limit is cast to the int that its type names.
  JSCValue* answer = jsc_value_function_call(measure, JSC_TYPE_VALUE, value, G_TYPE_INT,
                                             static_cast<int>(kMaxIpcDepth), G_TYPE_INT, kMaxIpcValues, G_TYPE_NONE);
  std::string problem;
  // The exception is tested before the answer and then cleared, so that it does not linger in the
  // context and fail a later check. A null answer from the script leaves the problem empty, which
  // means the message may pass.
  if (jsc_context_get_exception(context)) {
    problem = "it cannot be read";
    jsc_context_clear_exception(context);
  } else if (answer && jsc_value_is_string(answer)) {
    char* text = jsc_value_to_string(answer);
    problem = text ? text : "";
    g_free(text);
  }
  if (answer) g_object_unref(answer);
  return problem;
}
}  // namespace

namespace {
// Resolves, once the page has drawn its first text or image, with the page's time origin and
// the first contentful paint's time after it (milliseconds).
constexpr std::string_view kAwaitFirstPaint = R"JS(return new Promise((resolve) => {
  const report = (entry) => resolve([performance.timeOrigin, entry.startTime]);
  const seen = performance.getEntriesByName('first-contentful-paint')[0];
  if (seen) return report(seen);
  new PerformanceObserver((list, observer) => {
    const entry = list.getEntriesByName('first-contentful-paint')[0];
    if (entry) {
      observer.disconnect();
      report(entry);
    }
  }).observe({ type: 'paint', buffered: true });
});)JS";

// A missing or non-numeric element counts as 0.
double numberAt(JSCValue* array, unsigned index) {
  JSCValue* item = jsc_value_object_get_property_at_index(array, index);
  double value = item && jsc_value_is_number(item) ? jsc_value_to_double(item) : 0;
  if (item) g_object_unref(item);
  return value;
}
}  // namespace

// The shell is passed as a bare pointer to a callback that runs later, so it has to outlive the
// wait.
void awaitFirstPaint(WebKitWebView* view, GtkShell& shell) {
  webkit_web_view_call_async_javascript_function(
      view, kAwaitFirstPaint.data(), static_cast<gssize>(kAwaitFirstPaint.size()), nullptr, nullptr, nullptr,
      nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A failed call gives no array, so the two marks are skipped. Otherwise the paint time is
        // relative: an origin of 1000000 and a start time of 85 put the first paint at 1000085.
        if (value && jsc_value_is_array(value)) {
          double origin = numberAt(value, 0);
          startupMarkAt("navigation-start", origin);
          startupMarkAt("first-paint", origin + numberAt(value, 1));
        }
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        // A page that was replaced before it painted lets the held-back pages load as well.
        static_cast<GtkShell*>(data)->firstPagePainted();
      },
      &shell);
}

void GtkWebWindow::loadDeferredPage() {
  // Both show() and the shell may call this, so the flag makes the load happen once. A destroyed
  // window has no view left to load into.
  if (!pageDeferred_ || destroyed_) return;
  pageDeferred_ = false;
  startupMark("deferred-page-load");
  webkit_web_view_load_uri(view_, homeUri_.c_str());
}

// Returns TRUE on the refusing paths as well: the responder has taken over the reply and answers
// the page itself, perhaps after this function has returned.
gboolean GtkWebWindow::onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer self) {
  auto* w = static_cast<GtkWebWindow*>(self);
  auto responder = makeReply(w->shell_, reply, jsc_value_get_context(value));
  // Must come before jsc_value_to_json, since that is the step whose cost the measuring bounds.
  if (auto problem = measureMessage(value); !problem.empty()) {
    responder->reject("invalid IPC message: " + problem);
    return TRUE;
  }
  char* text = jsc_value_to_json(value, 0);
  // Bounded in depth before anything walks it; lone surrogates become U+FFFD.
  auto message = parseIpcMessage(text ? text : "null");
  g_free(text);
  if (!message) {
    responder->reject(message.error());
    return TRUE;
  }
  w->shell_.handleMessage(*w, std::move(*message), responder);
  return TRUE;
}

namespace {
// The final return covers a reason that is not listed in the switch.
const char* terminationReason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "it exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "the shell ended it";
  }
  return "an unknown reason";
}
}  // namespace

// A page whose web process ended would stay blank: it is loaded again, unless it keeps ending.
void GtkWebWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* w = static_cast<GtkWebWindow*>(self);
  // The page is gone, and with it its listeners (a page loaded again registers its own).
  w->shell_.pageReloaded(w->label_);
  const char* uri = webkit_web_view_get_uri(w->view_);
  // A process can end before the view has an address; the window's own page is used then.
  // Otherwise the page the user was on comes back, not the home page.
  std::string page = uri && *uri ? uri : w->homeUri_;
  // A process ended on request is left alone, and this is decided before the guard is asked, so it
  // does not count as a reload.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    std::fprintf(stderr, "tovimar: the web process of window %s ended (%s)\n", w->label_.c_str(),
                 terminationReason(reason));
    return;
  }
  if (!w->reloads_.allow(ReloadGuard::Clock::now())) {
    std::fprintf(stderr,
                 "tovimar: the web process of window %s ended (%s) after %zu reloads within %lld s; "
                 "%s is not loaded again\n",
                 w->label_.c_str(), terminationReason(reason), w->reloads_.limit(),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(w->reloads_.span()).count()),
                 page.c_str());
    return;
  }
  std::fprintf(stderr, "tovimar: the web process of window %s ended (%s); loading %s again\n", w->label_.c_str(),
               terminationReason(reason), page.c_str());
  webkit_web_view_load_uri(w->view_, page.c_str());
}

// The slash is part of the prefix, so a host that merely begins with "app" does not match. A view
// without an address is not local.
bool GtkWebWindow::isLocalPage() const {
  const char* uri = webkit_web_view_get_uri(view_);
  std::string prefix = shell_.config().scheme + "://app/";
  return uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

// A page still held back starts loading now, since the user is about to see it.
Status GtkWebWindow::show() {
  loadDeferredPage();
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

Status GtkWebWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

Status GtkWebWindow::unminimize() {
  gtk_window_deiconify(window_);
  return {};
}

// Raising the window is not enough for typing: the web view must hold the focus inside it for keys
// to reach the page.
Status GtkWebWindow::setFocus() {
  gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return {};
}

Result<bool> GtkWebWindow::isMinimized() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // Before the window is realized there is no GdkWindow to ask, and it counts as not minimized.
  if (!gdk) return false;
  return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Result<bool> GtkWebWindow::isFocused() { return gtk_window_is_active(window_) == TRUE; }

Result<bool> GtkWebWindow::isVisible() { return gtk_widget_get_visible(GTK_WIDGET(window_)) == TRUE; }

Status GtkWebWindow::setTitle(const std::string& title) {
  gtk_window_set_title(window_, title.c_str());
  return {};
}

Result<PhysicalPosition> GtkWebWindow::outerPosition() {
  int x, y;
  gtk_window_get_position(window_, &x, &y);
  int s = scaleOf(window_);
  return PhysicalPosition{x * s, y * s};
}

Result<PhysicalSize> GtkWebWindow::innerSize() {
  int w, h;
  gtk_window_get_size(window_, &w, &h);
  int s = scaleOf(window_);
  return PhysicalSize{static_cast<std::uint32_t>(w * s), static_cast<std::uint32_t>(h * s)};
}

// The division drops the remainder: at scale 2, x = 301 moves the window to logical 150, which
// outerPosition reads back as 300.
Status GtkWebWindow::setOuterPosition(PhysicalPosition p) {
  int s = scaleOf(window_);
  gtk_window_move(window_, p.x / s, p.y / s);
  // An unmapped window gets no configure event; it is told of the move as a mapped one would be.
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    WindowEvent event{WindowEventKind::Moved};
    dispatch(event);
  }
  return {};
}

Status GtkWebWindow::setInnerSize(PhysicalSize size) {
  int s = scaleOf(window_);
  // At least one logical pixel remains: at scale 2, a request of 1281 by 1 gives 640 by 1, since 1
  // / 2 is 0. innerSize then reports 1280 by 2.
  int width = std::max(1, static_cast<int>(size.width) / s), height = std::max(1, static_cast<int>(size.height) / s);
  // GTK holds a window that the user cannot resize at its content's requested size.
  if (!resizable_) gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
  gtk_window_resize(window_, width, height);
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    WindowEvent event{WindowEventKind::Resized};
    dispatch(event);
  }
  return {};
}

Status GtkWebWindow::setAlwaysOnBottom(bool below) {
  gtk_window_set_keep_below(window_, below);
  return {};
}

Status GtkWebWindow::setAlwaysOnTop(bool above) {
  gtk_window_set_keep_above(window_, above);
  return {};
}

Status GtkWebWindow::setBackdrop(Rgba tint) {
  // onDraw paints the tint in transparent windows only, so an opaque one gets an error instead of
  // a call without effect. The tint shows at the next redraw, queued below.
  if (!transparent_) return err("the window is not transparent");
  backdrop_ = tint;
  gtk_widget_queue_draw(GTK_WIDGET(window_));
  return {};
}

// Each key of the arguments becomes a variable in the body. No callback is given, so the result
// and any script error are dropped, and success means only that the call was handed to WebKit.
Status GtkWebWindow::callPageFunction(std::string_view body, const Json& arguments) {
  std::string code(body);
  webkit_web_view_call_async_javascript_function(view_, code.c_str(), static_cast<gssize>(code.size()),
                                                 argumentDictionary(arguments), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
  return {};
}

Status GtkWebWindow::startDragging() {
  // The window manager needs the button, root position and time of a real press, which
  // onButtonPress has kept. Before the first press there is nothing to pass on.
  if (!havePress_) return err("no pointer press to move the window from");
  gtk_window_begin_move_drag(window_, static_cast<gint>(lastPress_.button), static_cast<gint>(lastPress_.x_root),
                             static_cast<gint>(lastPress_.y_root), lastPress_.time);
  return {};
}

namespace {
// Arguments that are not an object give an empty dictionary. The result is a floating reference,
// which the WebKit call takes over, so callers do not release it.
GVariant* argumentDictionary(const Json& arguments) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  if (arguments.is_object())
    for (const auto& [key, value] : arguments.items())
      g_variant_builder_add(&builder, "{sv}", key.c_str(), toVariant(value));
  return g_variant_builder_end(&builder);
}
}  // namespace

}  // namespace tovimar::platform
