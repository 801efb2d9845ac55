// Helpers shared by the GTK backend's files.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "../app.h"

namespace tovimar::platform {
class GtkShell;
std::shared_ptr<Responder> makeReply(GtkShell& shell, WebKitScriptMessageReply* reply, JSCContext* context);
GVariant* toVariant(const Json& value);
/** Saves the pages' downloads to the download folder under cleaned, unused names, and tells the
 *  page that started one where it went. */
void installDownloadHandling(WebKitWebContext* context, GtkShell& shell);
// Keeps the view on its own page; `signOn` lets it leave for a single sign-on (gtk_navigation.cpp).
void installNavigationPolicy(WebKitWebView* view, const std::string& scheme, const std::string& page, bool signOn);
// Timers of a page whose view is hidden or minimised fire on time (no hidden-page throttling).
void keepHiddenPageTimersOnTime(WebKitSettings* settings);
// The page's own notifications go through the shell's notification service; its permission
// request is answered at once.
void connectPageNotifications(GtkShell& shell, WebKitWebView* view);
std::unique_ptr<NotificationService> makeLibnotifyService();
// Calls the shell's firstPagePainted once the view's page has drawn its first text or image
// (gtk_window.cpp); with the start-up trace on, marks its navigation start and first paint.
void awaitFirstPaint(WebKitWebView* view, GtkShell& shell);
}  // namespace tovimar::platform
