#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

// The workloads shared by our suite, the GoogleTest suite and the floor program, chosen by
// BENCH_WORKLOAD (empty, trivial, cpu, print) and BENCH_N (number of checks).
namespace bench {

enum class Workload { empty, trivial, cpu, print };

inline Workload workload_from_env() {
  const char* w = std::getenv("BENCH_WORKLOAD");
  std::string name = w ? w : "trivial";
  if (name == "empty") return Workload::empty;
  if (name == "cpu") return Workload::cpu;
  if (name == "print") return Workload::print;
  return Workload::trivial;
}

inline std::size_t count_from_env() {
  const char* n = std::getenv("BENCH_N");
  return n ? static_cast<std::size_t>(std::strtoull(n, nullptr, 10)) : 1000;
}

// About 10 ms of arithmetic on the 2-CPU EPYC machine the figures come from; the result is
// returned so it is kept.
inline std::uint64_t burn_cpu() {
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::uint32_t i = 0; i < 5'600'000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
  }
  return x;
}

// How many KiB each check of the print workload writes: BENCH_PRINT_KIB, default 1.
inline std::size_t print_kib_from_env() {
  const char* kib = std::getenv("BENCH_PRINT_KIB");
  return kib ? static_cast<std::size_t>(std::strtoull(kib, nullptr, 10)) : 1;
}

inline const std::string& kibibyte_line() {
  static const std::string line = std::string(1023, 'x') + "\n";
  return line;
}

inline std::string check_name(std::size_t i) {
  return "check_" + std::to_string(i);
}

}  // namespace bench
