/*
 * Asks the desktop to open an address in its default program; no value means success, otherwise
 * the GError code.
 */
#include <gio/gio.h>

#include "../browser.h"

namespace tovimar::platform {

std::optional<int> openInDefaultBrowser(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
  int code = error ? error->code : -1;
  if (error) g_error_free(error);
  return code;
}

}  // namespace tovimar::platform
