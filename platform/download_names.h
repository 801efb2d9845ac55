// Names under which downloads are saved: the page (or a server) names the file, so the name is
// reduced to one harmless file name before it meets the file system.
#pragma once

#include <functional>
#include <string>

#include "json.h"

namespace tovimar::platform {

// Sent to the window whose page started a download when it ends:
// {url, name, folder} once saved, {url, name, error} when it failed.
inline constexpr const char* kDownloadFinishedEvent = "tovimar://download-finished";

/** The last path part of a suggested name without control characters, separators, reserved
 *  characters or leading dots, at most 120 characters (whole UTF-8 sequences); "download" when
 *  nothing is left. */
std::string cleanDownloadName(const std::string& suggested);

/** `name` in `folder`, or "stem (2).ext", "stem (3).ext", ... when `exists` says it is taken. */
std::string uniqueDownloadPath(const std::string& folder, const std::string& name,
                               const std::function<bool(const std::string&)>& exists);

/** The folder of a saved file as the user knows it: the home folder as "~" ("~/Downloads"). */
std::string displayFolder(const std::string& folder, const std::string& home);

/** The event for a download of `url` saved at `path`: the file's own name and its folder. */
Json savedDownloadEvent(const std::string& url, const std::string& path, const std::string& home);

/** The event for a download of `url` that was to be saved as `name` and failed with `error`. */
Json failedDownloadEvent(const std::string& url, const std::string& name, const std::string& error);

}  // namespace tovimar::platform
