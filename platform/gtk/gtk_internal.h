// Helpers shared by the GTK backend's files.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "../app.h"

namespace tovimar::platform {
class GtkShell;
std::shared_ptr<Responder> makeReply(GtkShell& shell, WebKitScriptMessageReply* reply, JSCContext* context);
GVariant* toVariant(const Json& value);
// Timers of a page whose view is hidden or minimised fire on time (no hidden-page throttling).
void keepHiddenPageTimersOnTime(WebKitSettings* settings);
// The page's own notifications go through the shell's notification service; its permission
// request is answered at once.
void connectPageNotifications(GtkShell& shell, WebKitWebView* view);
std::unique_ptr<NotificationService> makeLibnotifyService();
}  // namespace tovimar::platform
