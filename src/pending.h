// Commands and tasks whose bodies this build does not carry yet (reminder cards,
// notifications).
#pragma once

#include <string_view>

#include "platform/app.h"

namespace tovimar {

platform::Result<platform::Json> notAvailableYet(std::string_view command);

}  // namespace tovimar
