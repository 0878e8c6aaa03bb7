// What the system itself charges: one thread created and joined per check, and one write call
// per check, with nothing else around it.
#include <pthread.h>
#include <unistd.h>

#include "workload.h"

namespace {

void* body(void*) { return nullptr; }

}  // namespace

int main() {
  std::size_t n = bench::count_from_env();
  static const char line[] = "test check ... ok\n";
  for (std::size_t i = 0; i < n; ++i) {
    pthread_t t;
    if (pthread_create(&t, nullptr, body, nullptr) != 0) return 1;
    pthread_join(t, nullptr);
    if (write(STDOUT_FILENO, line, sizeof line - 1) < 0) return 1;
  }
  return 0;
}
