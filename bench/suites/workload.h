#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

// The workloads shared by our suite, the GoogleTest suite and the floor program, chosen by
// BENCH_WORKLOAD (empty, trivial, cpu, print, assert) and BENCH_N (number of checks, or of
// assertions for assert). The assert workload is one check making BENCH_N passing assertions of
// the kind BENCH_ASSERT names: expect_int, expect_text (the expression macro), eq_int, eq_text
// (the equality function); GoogleTest's suite uses EXPECT_EQ for every kind.
namespace bench {

enum class Workload { empty, trivial, cpu, print, assertions };
enum class AssertKind { expect_int, expect_text, eq_int, eq_text };

inline Workload workload_from_env() {
  const char* w = std::getenv("BENCH_WORKLOAD");
  std::string name = w ? w : "trivial";
  if (name == "empty") return Workload::empty;
  if (name == "cpu") return Workload::cpu;
  if (name == "print") return Workload::print;
  if (name == "assert") return Workload::assertions;
  return Workload::trivial;
}

inline AssertKind assert_kind_from_env() {
  const char* k = std::getenv("BENCH_ASSERT");
  std::string name = k ? k : "expect_int";
  if (name == "expect_text") return AssertKind::expect_text;
  if (name == "eq_int") return AssertKind::eq_int;
  if (name == "eq_text") return AssertKind::eq_text;
  return AssertKind::expect_int;
}

inline bool is_text(AssertKind kind) {
  return kind == AssertKind::expect_text || kind == AssertKind::eq_text;
}

// Operands the compiler cannot see through: equal ints and equal short strings that are
// different objects, read anew at every step.
struct AssertOperands {
  int ints[2];
  std::string texts[2];
};

inline AssertOperands& assert_operands() {
  static AssertOperands operands{{std::atoi("7"), std::atoi("7")}, {"short text", "short text"}};
  return operands;
}

// Makes the compiler assume the operands changed, so each assertion compares anew.
inline void forget_operands() {
  asm volatile("" ::: "memory");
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
