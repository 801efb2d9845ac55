// Start-up phases for the shell benchmark (tools/bench-shell): with TOVIMAR_STARTUP_TRACE set in
// the environment, each mark goes to the error stream as
// "tovimar-startup <phase> <milliseconds since the epoch>"; without it, marks cost a flag test.
#pragma once

namespace tovimar::platform {

bool startupTraceEnabled();
// Marks a phase now.
void startupMark(const char* phase);
// Marks a phase at a time measured elsewhere (a page's own clock, in milliseconds since the epoch).
void startupMarkAt(const char* phase, double epochMilliseconds);

}  // namespace tovimar::platform
