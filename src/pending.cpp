/*
 * Builds an error result that names the given command, never a success value.
 */
#include "pending.h"

namespace tovimar {

platform::Result<platform::Json> notAvailableYet(std::string_view command) {
  return platform::err("The command " + std::string(command) + " is not available in this build yet");
}

}  // namespace tovimar
