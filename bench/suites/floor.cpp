// What the system itself charges: one thread created and joined per check, and the same write
// calls per check as our runner's report line makes (name, outcome word, end of line), with
// nothing else around them.
#include <pthread.h>
#include <unistd.h>

#include <string>

#include "workload.h"

namespace {

void* body(void*) {
  return nullptr;
}

bool write_whole(const std::string& text) {
  return write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

int main() {
  std::size_t n = bench::count_from_env();
  const std::string ok = "ok";
  const std::string end = "\n";
  for (std::size_t i = 0; i < n; ++i) {
    pthread_t t;
    if (pthread_create(&t, nullptr, body, nullptr) != 0) return 1;
    pthread_join(t, nullptr);
    if (!write_whole("test " + bench::check_name(i) + " ... ") || !write_whole(ok) ||
        !write_whole(end)) {
      return 1;
    }
  }
  return 0;
}
