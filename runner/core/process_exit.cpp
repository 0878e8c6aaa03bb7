#include "core/process_exit.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace runner {

void end_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace runner
