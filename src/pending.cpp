#include "pending.h"

#include <cstdio>

namespace tovimar {

platform::Result<platform::Json> notAvailableYet(std::string_view command) {
  return platform::err("The command " + std::string(command) + " is not available in this build yet");
}

void start_tray_update_check(platform::App& app) {
  app.spawn([] {
    std::fprintf(stderr, "Tovimar update check failed: the update check is not available in this build yet\n");
  });
}

}  // namespace tovimar
