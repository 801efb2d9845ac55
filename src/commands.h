// The program's commands (declared in config/shell-commands.json) and their dispatcher.
#pragma once

#include <string_view>

#include "platform/app.h"
#include "shell_commands.h"

namespace tovimar {

// Finds the command by exact name, reads its arguments and runs its body, at once on the
// event-loop thread or as a task of the asynchronous runtime as the contract says; false for
// an unknown name.
bool invoke_handler(platform::App& app, platform::Invocation call);

// Runs one command to its answer (on the calling thread): the dispatcher's arm without the
// hand-over to a task.
platform::Result<platform::Json> run_command(platform::App& app, std::string_view name, const platform::Json& args);

}  // namespace tovimar
