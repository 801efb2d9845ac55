// Helpers shared by the GTK backend's files.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "../app.h"

namespace tovimar::platform {
class GtkShell;
std::shared_ptr<Responder> makeReply(GtkShell& shell, WebKitScriptMessageReply* reply, JSCContext* context);
GVariant* toVariant(const Json& value);
/** Saves the pages' downloads to the download folder under cleaned, unused names. */
void installDownloadHandling(WebKitWebContext* context);
}  // namespace tovimar::platform
