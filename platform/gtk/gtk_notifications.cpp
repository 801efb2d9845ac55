// Native notifications through libnotify (the freedesktop notification service over D-Bus).
#include <libnotify/notify.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "gtk_internal.h"
#include "gtk_shell.h"

namespace tovimar::platform {

namespace {

// Object-data key under which a task's id travels with its notification from showTask to onAction.
constexpr const char* kTaskIdKey = "tovimar-task-id";
// libnotify's name for a click on the notification's body.
constexpr const char* kDefaultAction = "default";

// Shows notifications and turns their signals back into listener calls. Action types have to be
// registered before showTask refers to them. The service hands itself to libnotify as callback
// data, so it has to outlive the notifications it has shown.
class LibnotifyService final : public NotificationService {
 public:
  // Stops at the first empty or repeated id; types earlier in the list stay registered. With the
  // ids a, b, a the call fails on the third, and a and b remain.
  Status registerActionTypes(const std::vector<NotificationActionType>& types) override {
    for (const auto& type : types) {
      if (type.id.empty()) return err("a notification action type needs an id");
      if (find(type.id)) return err("the notification action type " + type.id + " is registered already");
      types_.push_back(type);
    }
    return {};
  }

  void setActionListener(NotificationListener listener) override { listener_ = std::move(listener); }

  Status showTask(const TaskNotification& n) override {
    // The type is looked up first, so an unknown one fails before there is a notification object
    // to release.
    const NotificationActionType* type = find(n.actionTypeId);
    if (!type) return err("the notification action type " + n.actionTypeId + " is not registered");
    NotifyNotification* notification = make(n.title, n.body);
    // The task id stays here: the service only ever sees the action ids.
    g_object_set_data_full(G_OBJECT(notification), kTaskIdKey, g_strdup(n.taskId.c_str()), g_free);
    for (const auto& action : type->actions)
      notify_notification_add_action(notification, action.id.c_str(), action.text.c_str(), onAction, this, nullptr);
    // libnotify leaves out an action without a label; servers rarely show this one's.
    const char* app = notify_get_app_name();
    notify_notification_add_action(notification, kDefaultAction, app && *app ? app : "Tovimar", onAction, this, nullptr);
    return show(notification);
  }

  Status showPlain(const std::string& title, const std::string& body) override { return show(make(title, body)); }

 private:
  // The pointer refers into types_, so a later registration can invalidate it; it is meant to be
  // used at once and not kept.
  const NotificationActionType* find(const std::string& id) const {
    auto it = std::find_if(types_.begin(), types_.end(), [&](const auto& t) { return t.id == id; });
    return it == types_.end() ? nullptr : &*it;
  }

  // Servers that read the body as markup get it escaped: a task's notes are text.
  static bool bodyIsMarkup() {
    // The caller owns both the list and its strings, hence the full free.
    GList* caps = notify_get_server_caps();
    bool markup = false;
    for (GList* c = caps; c; c = c->next)
      if (std::strcmp(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
    g_list_free_full(caps, g_free);
    return markup;
  }

  // Returns a new reference that show takes over. For a markup server the ampersand in "salt &
  // pepper" is sent as an entity, otherwise as it stands; the title is passed unchanged either
  // way.
  static NotifyNotification* make(const std::string& title, const std::string& body) {
    gchar* text = bodyIsMarkup() ? g_markup_escape_text(body.c_str(), -1) : g_strdup(body.c_str());
    NotifyNotification* notification = notify_notification_new(title.c_str(), text, nullptr);
    g_free(text);
    return notification;
  }

  // Takes over the caller's reference: a failure drops it here, a success moves it into live_
  // until onClosed.
  Status show(NotifyNotification* notification) {
    GError* error = nullptr;
    if (!notify_notification_show(notification, &error)) {
      std::string text = error ? error->message : "the notification could not be shown";
      if (error) g_error_free(error);
      g_object_unref(notification);
      return err(text);
    }
    // Held until the service closes it: only a live notification delivers its actions.
    live_.insert(notification);
    g_signal_connect(notification, "closed", G_CALLBACK(onClosed), this);
    return {};
  }

  static void onClosed(NotifyNotification* notification, gpointer self) {
    auto* service = static_cast<LibnotifyService*>(self);
    // The reference is dropped only if the set still held the object, which ties one release to
    // one insertion.
    if (service->live_.erase(notification)) g_object_unref(notification);
  }

  static void onAction(NotifyNotification* notification, char* action, gpointer self) {
    auto* service = static_cast<LibnotifyService*>(self);
    if (!service->listener_ || !action) return;
    const char* task = static_cast<const char*>(g_object_get_data(G_OBJECT(notification), kTaskIdKey));
    // Stays unset when the notification carries no task id.
    std::optional<std::string> taskId;
    if (task) taskId = task;
    // The listener knows a click on the body as kTapAction, so libnotify's name is translated;
    // other ids pass as they were registered.
    std::string id = std::strcmp(action, kDefaultAction) == 0 ? kTapAction : action;
    service->listener_(id, taskId);
  }

  std::vector<NotificationActionType> types_;
  NotificationListener listener_;
  std::set<NotifyNotification*> live_;
};

}  // namespace

std::unique_ptr<NotificationService> makeLibnotifyService() { return std::make_unique<LibnotifyService>(); }

// The shell is the callback data of both handlers, so it has to outlive the view's signals.
void connectPageNotifications(GtkShell& shell, WebKitWebView* view) {
  g_signal_connect(view, "show-notification",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNotification* notification, gpointer data) -> gboolean {
                     auto* shell = static_cast<GtkShell*>(data);
                     if (NotificationService* service = shell->notifications()) {
                       const char* title = webkit_notification_get_title(notification);
                       const char* body = webkit_notification_get_body(notification);
                       (void)service->showPlain(title ? title : "", body ? body : "");
                     }
                     // TRUE tells WebKit the notification was handled, even when there is no
                     // service and it is dropped.
                     return TRUE;
                   }),
                   &shell);
  // Nothing could show a prompt: the answer comes at once (the application's own origin holds
  // the permission from the start; any other page is refused).
  g_signal_connect(view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) -> gboolean {
                     // Other kinds of permission request fall through to WebKit's own default
                     // handling.
                     if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
                     std::string own = static_cast<GtkShell*>(data)->config().scheme + "://app/";
                     const char* uri = webkit_web_view_get_uri(view);
                     if (uri && std::strncmp(uri, own.c_str(), own.size()) == 0) webkit_permission_request_allow(request);
                     else webkit_permission_request_deny(request);
                     return TRUE;
                   }),
                   &shell);
}

}  // namespace tovimar::platform
