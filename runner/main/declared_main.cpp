#include "runner/main.h"

int main(int argc, char** argv) { return runner::run_declared_tests(argc, argv); }
