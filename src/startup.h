// From the process entry to the running event loop, and the set-up hook.
#pragma once

#include <memory>

#include "platform/app.h"

namespace tovimar {

struct UpdateServices;

// Returns when the event loop has ended; the process's exit code. `updates` is given only by
// the update tests' own entry (their certificate authority, key and dialogs).
int run(int argc, char** argv, std::shared_ptr<UpdateServices> updates = nullptr);
platform::Status setup_app(platform::App& app);
void setup_windows(platform::App& app);
void on_second_instance(platform::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace tovimar
