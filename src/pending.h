// Commands and tasks whose bodies this build does not carry yet (reminder cards,
// notifications, updates, release pages).
#pragma once

#include <string_view>

#include "platform/app.h"

namespace tovimar {

platform::Result<platform::Json> notAvailableYet(std::string_view command);
// The tray's update check.
void start_tray_update_check(platform::App& app);

}  // namespace tovimar
