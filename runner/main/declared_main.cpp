/*
 * Program entry point: passes the command-line arguments to the declared-test runner and returns
 * its result as the exit status.
 */
#include "runner/embed.h"

int main(int argc, char** argv) { return runner::run_declared_tests(argc, argv); }
