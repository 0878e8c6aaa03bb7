// What a message between two processes costs on this machine, apart from any runner: a child
// process does BENCH_N units of BENCH_SPIN_US microseconds of spinning (a stand-in for a check)
// and, after each, writes a few bytes to its parent; with BENCH_ROUND_TRIP=1 it then waits for a
// one-byte answer, the way a supervised worker at one thread waits for each start to be reported.
// The parent waits in poll() on four descriptors, as the supervisor does. Prints wall seconds and
// the CPU seconds of parent and child. BENCH_ROUND_TRIP=0 sends nothing back, and BENCH_SEND=0
// sends nothing at all (the spinning alone).
//   bench_round_trip
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double seconds_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void spin(double microseconds) {
  const double until = seconds_now() + microseconds * 1e-6;
  while (seconds_now() < until) {
  }
}

long env_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text == nullptr ? fallback : std::strtol(text, nullptr, 10);
}

double cpu_seconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main() {
  const long count = env_number("BENCH_N", 10000);
  const long spin_us = env_number("BENCH_SPIN_US", 50);
  const bool send = env_number("BENCH_SEND", 1) != 0;
  const bool round_trip = send && env_number("BENCH_ROUND_TRIP", 1) != 0;
  int up[2], down[2], idle[2][2];
  if (pipe(up) != 0 || pipe(down) != 0 || pipe(idle[0]) != 0 || pipe(idle[1]) != 0) return 2;
  const double start = seconds_now();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    // About the size of a finished record and the next start.
    const std::string message(96, 'm');
    char answer = 0;
    for (long i = 0; i < count; ++i) {
      spin(static_cast<double>(spin_us));
      if (send && write(up[1], message.data(), message.size()) < 0) _exit(2);
      if (round_trip && read(down[0], &answer, 1) != 1) _exit(2);
    }
    _exit(0);
  }
  close(up[1]);
  // Four descriptors watched, like the supervisor's messages, records, process end and wake-up.
  pollfd watched[4] = {
      {up[0], POLLIN, 0}, {idle[0][0], POLLIN, 0}, {idle[1][0], POLLIN, 0}, {down[0], 0, 0}};
  char buffer[4096];
  for (bool open = send; open;) {
    if (poll(watched, 4, -1) < 0) return 2;
    const ssize_t n = read(up[0], buffer, sizeof buffer);
    open = n > 0;
    if (open && round_trip && write(down[1], "g", 1) != 1) return 2;
  }
  int status = 0;
  waitpid(child, &status, 0);
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf("%.4f %.4f %.4f\n", seconds_now() - start, cpu_seconds(self), cpu_seconds(children));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
