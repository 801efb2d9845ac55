/*
 * Passes the command line to tovimar::run and returns its result as the exit code.
 */
#include "startup.h"

int main(int argc, char** argv) { return tovimar::run(argc, argv); }
