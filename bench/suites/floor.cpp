// What the system itself charges: one thread created and joined per check, and the same write
// calls per check as our runner's report line makes (name, outcome word, end of line), with
// nothing else around them. With BENCH_FLOOR_THREADS=2 it is instead a plain program splitting
// the same checks over two long-lived threads (the cpu workload's lower bound in wall time); with
// BENCH_FLOOR_THREADS=lanes, over two lanes that each run every check of theirs on a fresh
// thread, created and joined (what a thread per check costs a plain program); with
// BENCH_FLOOR_THREADS=chains, two chains of fresh threads where each check's thread starts the
// next check's before it ends, while the main thread only reports each check and joins its thread.
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

template <bool kFreshThread>
void* share_checks(void* raw) {
  auto& shared = *static_cast<Shared*>(raw);
  for (std::size_t i = shared.next++; i < shared.n; i = shared.next++) {
    if constexpr (kFreshThread) {
      pthread_t t;
      if (pthread_create(&t, nullptr, body, nullptr) != 0) {
        shared.failed = true;
        return nullptr;
      }
      pthread_join(t, nullptr);
    } else {
      body(nullptr);
    }
    std::lock_guard<std::mutex> guard(shared.output);
    if (!write_whole("test " + bench::check_name(i) + " ... ") || !write_whole("ok") ||
        !write_whole("\n")) {
      shared.failed = true;
    }
  }
  return nullptr;
}

// Two chains: a check's thread starts its successor, then hands itself to the main thread, which
// writes the report line and joins it.
struct Chains {
  std::size_t n;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::vector<std::pair<std::size_t, pthread_t>> done;
  sem_t posted;
};
Chains* chains = nullptr;

void* chain_link(void*) {
  const std::size_t mine = chains->next++;
  body(nullptr);
  if (mine + 2 < chains->n) {
    pthread_t successor;
    if (pthread_create(&successor, nullptr, chain_link, nullptr) != 0) std::abort();
  }
  {
    std::lock_guard<std::mutex> guard(chains->lock);
    chains->done.emplace_back(mine, pthread_self());
  }
  sem_post(&chains->posted);
  return nullptr;
}

int run_chains(std::size_t n) {
  Chains state;
  state.n = n;
  sem_init(&state.posted, 0, 0);
  chains = &state;
  for (std::size_t lane = 0; lane < std::min<std::size_t>(2, n); ++lane) {
    pthread_t first;
    if (pthread_create(&first, nullptr, chain_link, nullptr) != 0) return 1;
  }
  for (std::size_t reported = 0; reported < n; ++reported) {
    while (sem_wait(&state.posted) != 0) {
    }
    std::pair<std::size_t, pthread_t> finished;
    {
      std::lock_guard<std::mutex> guard(state.lock);
      finished = state.done.front();
      state.done.erase(state.done.begin());
    }
    if (!write_whole("test " + bench::check_name(finished.first) + " ... ") ||
        !write_whole("ok") || !write_whole("\n")) {
      return 1;
    }
    pthread_join(finished.second, nullptr);
  }
  return 0;
}

int main() {
  std::size_t n = bench::count_from_env();
  const char* threads = std::getenv("BENCH_FLOOR_THREADS");
  if (threads != nullptr && std::string(threads) == "chains") return run_chains(n);
  if (threads != nullptr && (std::string(threads) == "2" || std::string(threads) == "lanes")) {
    Shared shared;
    shared.n = n;
    void* (*lane)(void*) =
        std::string(threads) == "2" ? share_checks<false> : share_checks<true>;
    pthread_t first, second;
    if (pthread_create(&first, nullptr, lane, &shared) != 0 ||
        pthread_create(&second, nullptr, lane, &shared) != 0) {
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
