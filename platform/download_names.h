// Names under which downloads are saved: the page (or a server) names the file, so the name is
// reduced to one harmless file name before it meets the file system.
#pragma once

#include <functional>
#include <string>

namespace tovimar::platform {

/** The last path part of a suggested name without control characters, separators, reserved
 *  characters or leading dots, at most 120 characters (whole UTF-8 sequences); "download" when
 *  nothing is left. */
std::string cleanDownloadName(const std::string& suggested);

/** `name` in `folder`, or "stem (2).ext", "stem (3).ext", ... when `exists` says it is taken. */
std::string uniqueDownloadPath(const std::string& folder, const std::string& name,
                               const std::function<bool(const std::string&)>& exists);

}  // namespace tovimar::platform
