/*
 * Prints start-up marks to the error stream, with startupMark() supplying the system clock's time
 * and startupMarkAt() doing the printing.
 */
#include "startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tovimar::platform {

bool startupTraceEnabled() {
  // Read once, at the first call, so later changes to the environment have no effect.
  static const bool enabled = std::getenv("TOVIMAR_STARTUP_TRACE") != nullptr;
  return enabled;
}

void startupMarkAt(const char* phase, double epochMilliseconds) {
  if (!startupTraceEnabled()) return;
  std::fprintf(stderr, "tovimar-startup %s %.3f\n", phase, epochMilliseconds);
  std::fflush(stderr);
}

void startupMark(const char* phase) {
  if (!startupTraceEnabled()) return;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  startupMarkAt(phase, std::chrono::duration<double, std::milli>(now).count());
}

}  // namespace tovimar::platform
