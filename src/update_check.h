// The shell's update check: the update service named by TOVIMAR_UPDATER_ENDPOINT, its
// release record turned into a manifest, the updater's decision, the dialogs, and the
// download and install of a newer signed release.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop_locale.h"
#include "platform/app.h"
#include "updater.h"

namespace tovimar {

// What a check uses besides the application handle. The program manages none, and a check
// then uses the build's settings, the platform's message dialogs and the application's exit;
// tests manage one with their own trust and dialogs.
struct UpdateServices {
  UpdaterOptions updater;
  std::shared_ptr<platform::MessageDialogs> dialogs;  // shown on the event-loop thread
};

// The update service's address: nothing when unset or not valid UTF-8, or an error text.
platform::Result<std::optional<std::string>> updater_endpoint();

// The service's record as the updater's manifest, or the error text.
platform::Result<platform::Json> normalize_release_manifest(const platform::Json& record);

// Nothing (no update, or up to date), the version found (declined, or its install returned),
// or an error text.
platform::Result<std::optional<std::string>> run_update_check(platform::App& app, std::optional<bool> silent);

// The tray's check: an error is written to standard error and shown in the failure dialog.
void tray_update_check(platform::App& app);
// Starts tray_update_check on the asynchronous runtime.
void start_tray_update_check(platform::App& app);

// The dialogs' texts.
platform::MessageDialogSpec upToDateDialog(Locale locale);
platform::MessageDialogSpec confirmDialog(Locale locale, const std::string& version);
platform::MessageDialogSpec failureDialog(Locale locale);

}  // namespace tovimar
