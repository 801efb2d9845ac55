// Opening an address with the desktop's default handler for its scheme (GIO), never through a
// shell command line.
#pragma once

#include <optional>
#include <string>

namespace tovimar::platform {

// Nothing on success; the GIO error code when the system refuses.
std::optional<int> openInDefaultBrowser(const std::string& url);

}  // namespace tovimar::platform
