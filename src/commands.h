// The program's 21 commands and their dispatcher.
#pragma once

#include <span>
#include <string_view>

#include "platform/app.h"

namespace tovimar {

struct CommandInfo {
  std::string_view name;
  bool async;
};

// The command set, in the order of its table.
std::span<const CommandInfo> commandSet();

// Finds the command by exact name, reads its arguments and runs its body, at once on the
// event-loop thread or as a task of the asynchronous runtime; false for an unknown name.
bool invoke_handler(platform::App& app, platform::Invocation call);

// Runs one command to its answer (on the calling thread): the dispatcher's arm without the
// hand-over to a task.
platform::Result<platform::Json> run_command(platform::App& app, std::string_view name, const platform::Json& args);

}  // namespace tovimar
