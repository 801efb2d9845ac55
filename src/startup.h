// From the process entry to the running event loop, and the set-up hook.
#pragma once

#include "platform/app.h"

namespace tovimar {

// Returns when the event loop has ended; the process's exit code.
int run(int argc, char** argv);
platform::Status setup_app(platform::App& app);
void setup_windows(platform::App& app);
void on_second_instance(platform::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace tovimar
