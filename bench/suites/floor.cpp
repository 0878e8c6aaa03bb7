// What the system itself charges: one thread created and joined per check, and the same write
// calls per check as our runner's report line makes (name, outcome word, end of line), with
// nothing else around them. With BENCH_FLOOR_THREADS=2 it is instead a plain program splitting
// the same checks over two long-lived threads (the cpu workload's lower bound in wall time).
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "workload.h"

namespace {

std::atomic<std::uint64_t> kept{0};

void* body(void*) {
  if (bench::workload_from_env() == bench::Workload::cpu) kept += bench::burn_cpu();
  return nullptr;
}

bool write_whole(const std::string& text) {
  return write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

struct Shared {
  std::size_t n;
  std::atomic<std::size_t> next{0};
  std::mutex output;
  bool failed = false;
};

void* share_checks(void* raw) {
  auto& shared = *static_cast<Shared*>(raw);
  for (std::size_t i = shared.next++; i < shared.n; i = shared.next++) {
    body(nullptr);
    std::lock_guard<std::mutex> guard(shared.output);
    if (!write_whole("test " + bench::check_name(i) + " ... ") || !write_whole("ok") ||
        !write_whole("\n")) {
      shared.failed = true;
    }
  }
  return nullptr;
}

int main() {
  std::size_t n = bench::count_from_env();
  const char* threads = std::getenv("BENCH_FLOOR_THREADS");
  if (threads != nullptr && std::string(threads) == "2") {
    Shared shared;
    shared.n = n;
    pthread_t first, second;
    if (pthread_create(&first, nullptr, share_checks, &shared) != 0 ||
        pthread_create(&second, nullptr, share_checks, &shared) != 0) {
      return 1;
    }
    pthread_join(first, nullptr);
    pthread_join(second, nullptr);
    return shared.failed ? 1 : 0;
  }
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
