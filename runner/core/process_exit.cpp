#include "core/process_exit.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

RUNNER_BEGIN_NAMESPACE

void end_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

RUNNER_END_NAMESPACE
