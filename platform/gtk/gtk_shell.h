// The GTK/WebKitGTK implementation of the application handle.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../events.h"
#include "../reload_guard.h"
#include "../shell.h"
#include "../thread_pool.h"

namespace tovimar::platform {

class GtkWebWindow;
class GtkTrayIcon;

// Owns the windows, trays, plugins and services and hands out borrowed pointers to them. Windows
// keep a plain reference back to the shell and call it from GTK callbacks, so the shell has to
// outlive them.
class GtkShell final : public App {
 public:
  GtkShell(ShellConfig config, std::vector<std::unique_ptr<Plugin>> plugins, CommandHandler handler,
           std::function<Status(App&)> setup);
  ~GtkShell() override;

  // App
  Window* window(std::string_view label) override;
  Status emit(std::string_view event, const Json& payload, const EventTarget& target) override;
  TrayIcon* trayById(std::string_view id) override;
  Result<TrayIcon*> createTray(TraySpec spec) override;
  // Borrowed, and null while no service is held. The same goes for the dialog and notification
  // getters: a later call of the matching setter destroys the old service, so callers should ask
  // again rather than keep the pointer.
  LaunchAtLogin* launchAtLogin() override { return launchAtLogin_.get(); }
  MessageDialogs* dialogs() override { return dialogs_.get(); }
  void setDialogs(std::unique_ptr<MessageDialogs> dialogs) { dialogs_ = std::move(dialogs); }
  Result<Window*> createWindow(const WindowSettings& settings) override;
  void destroyWindow(std::string_view label) override;
  std::optional<MonitorInfo> monitorOf(std::string_view label) override;
  std::optional<MonitorInfo> primaryMonitor() override;
  NotificationService* notifications() override { return notifications_.get(); }
  void setNotifications(std::unique_ptr<NotificationService> service) { notifications_ = std::move(service); }
  void exit(int code) override;
  // A default-constructed thread id equals that of no running thread, so this answers false until
  // mainThread_ has been set.
  bool onMainThread() const override { return std::this_thread::get_id() == mainThread_; }
  void postToMain(std::function<void()> task) override;
  // Goes to a different pool than spawnBlocking, so jobs that wait for long do not take up the
  // threads these short ones run on.
  void spawn(std::function<void()> task) override { workers_.post(std::move(task)); }
  void spawnBlocking(std::function<void()> task) override { blocking_.post(std::move(task)); }

  // For plugins and the backend
  const ShellConfig& config() const { return config_; }
  Status initializePlugins();
  void setLaunchAtLogin(std::unique_ptr<LaunchAtLogin> service) { launchAtLogin_ = std::move(service); }
  int run();
  WebKitWebContext* context() const { return context_; }
  GtkWebWindow* webWindow(std::string_view label);
  // The label of the window showing the view; empty for a view of no window.
  std::string labelOf(WebKitWebView* view) const;
  // A message from a page: routes it to a built-in operation or to the program's commands.
  void handleMessage(GtkWebWindow& from, Json message, std::shared_ptr<Responder> responder);
  // The last thing GtkWebWindow::onDestroy does with its window. The label refers to the string
  // inside that window, so it must not be read once the window has been freed.
  void windowGone(const std::string& label);
  // Runs when a load starts and when a web process ends: listeners are filed under the window's
  // label, so those of the old document would otherwise outlive it.
  void pageReloaded(const std::string& label) { events_.forgetWindow(label); }
  // The first page painted (or start-up waited long enough for it): held-back pages load now.
  void firstPagePainted();

 private:
  void onReady();
  void createWebContext();
  void builtin(GtkWebWindow& from, bool local, const std::string& op, const Json& args,
               std::shared_ptr<Responder> responder);

  ShellConfig config_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  std::function<Status(App&)> setup_;
  std::thread::id mainThread_;
  // Raw GObject pointers, here and in context_: destroying the members drops no reference, so any
  // release has to be explicit.
  WebKitWebsiteDataManager* dataManager_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  // Held by pointer because GTK signals carry the window's address as user data; the vector may
  // grow or shift, but the windows must stay where they are. The same holds for trays_, whose menu
  // items point into the tray's spec.
  std::vector<std::unique_ptr<GtkWebWindow>> windows_;
  std::vector<std::unique_ptr<GtkTrayIcon>> trays_;
  std::unique_ptr<LaunchAtLogin> launchAtLogin_;
  std::unique_ptr<MessageDialogs> dialogs_;
  std::unique_ptr<NotificationService> notifications_;
  EventRegistry events_;
  // Members are destroyed in reverse order, so both pools go before the event registry, the
  // services, the trays, the windows and the plugins that their tasks may use. Keep the pools
  // below those fields.
  ThreadPool workers_{4, 4};
  ThreadPool blocking_{0, 64};
  // Atomic, so one thread can set the code while another reads it.
  std::atomic<int> exitCode_{0};
  bool running_ = false;
};

// One top-level window with its web view.
class GtkWebWindow final : public Window {
 public:
  // relatedView may be null; the view is then created in the shell's own web context.
  GtkWebWindow(GtkShell& shell, const WindowSettings& settings, WebKitWebView* relatedView);
  ~GtkWebWindow() override;

  const std::string& label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status setFocus() override;
  Result<bool> isMinimized() override;
  Result<bool> isFocused() override;
  Result<bool> isVisible() override;
  Status setTitle(const std::string& title) override;
  Result<PhysicalPosition> outerPosition() override;
  Result<PhysicalSize> innerSize() override;
  Status setOuterPosition(PhysicalPosition position) override;
  Status setInnerSize(PhysicalSize size) override;
  Status setAlwaysOnBottom(bool below) override;
  Status setAlwaysOnTop(bool above) override;
  Status setBackdrop(Rgba tint) override;
  Status callPageFunction(std::string_view body, const Json& arguments) override;
  // Holds one handler, and a new one replaces it. Events go by reference so that the handler can
  // answer through them, as with preventClose. Replacing the handler while it runs would destroy
  // the callable in use.
  void setEventHandler(std::function<void(WindowEvent&)> handler) override {
    handler_ = std::move(handler);
  }

  WebKitWebView* view() const { return view_; }
  GtkWindow* gtkWindow() const { return window_; }
  bool isLocalPage() const;
  // Loads a page held back by `loadAfterFirstPaint`; nothing when it is loaded already.
  void loadDeferredPage();
  // Tells the shell when this window's next page has painted for the first time.
  void watchFirstPaint() { watchFirstPaint_ = true; }
  Status startDragging();
  // Closes the window with a Destroyed event and a call to windowGone, whereas the destructor
  // takes it down silently.
  void destroy();
  // The token of the current document's IPC object (empty until a page commits).
  const std::string& ipcToken() const { return ipcToken_; }

 private:
  void dispatch(WindowEvent& event);
  // The callbacks are static because GTK takes plain C function pointers; `self` is the window
  // that was passed when the signal was connected.
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onDraw(GtkWidget*, cairo_t*, gpointer self);
  static gboolean onButtonPress(GtkWidget*, GdkEventButton*, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*,
                                  gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

  GtkShell& shell_;
  std::string label_;
  bool transparent_;
  bool resizable_;
  // Neither pointer holds a reference of its own: destroying the top-level window ends the view
  // inside it too. content_ differs, as its reference is dropped in the destructor.
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::function<void(WindowEvent&)> handler_;
  std::optional<Rgba> backdrop_;
  // Starting values that no real position or size equals, so the first configure event reports
  // both a move and a resize.
  int lastX_ = INT32_MIN, lastY_ = INT32_MIN, lastW_ = -1, lastH_ = -1;
  GdkEventButton lastPress_{};
  bool havePress_ = false;
  // Set once, before any teardown callback can act, and never cleared.
  bool destroyed_ = false;
  std::string ipcToken_;
  void sendIpcToken();
  std::string homeUri_;  // the window's own page
  // True while the home page is still to be loaded; loadDeferredPage clears it.
  bool pageDeferred_ = false;
  bool watchFirstPaint_ = false;
  ReloadGuard reloads_;
};

}  // namespace tovimar::platform
