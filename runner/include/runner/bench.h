#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

namespace detail {
// Nanoseconds on the steady clock.
std::uint64_t bench_clock();
}  // namespace detail

// Measures a closure. Outside benchmark mode it runs the closure exactly once.
class Bencher {
 public:
  enum class Mode { single, measure };
  explicit Bencher(Mode mode) : mode_(mode) {}

  template <class F>
  void iter(F&& f) {
    if (mode_ == Mode::single) {
      f();
      return;
    }
    measure([&] { f(); });
  }

  // Bytes processed per iteration, for a throughput figure.
  void set_bytes(std::uint64_t bytes) { bytes_ = bytes; }

  // Nanoseconds per iteration of every measured sample.
  std::span<const double> samples() const { return {samples_, sample_count_}; }
  std::uint64_t bytes() const { return bytes_; }
  Mode mode() const { return mode_; }

 private:
  template <class F>
  void measure(F&& f) {
    // Grow the iteration count until one sample takes about a millisecond, then take 50 samples.
    std::uint64_t iterations = 1;
    for (;;) {
      std::uint64_t start = detail::bench_clock();
      for (std::uint64_t i = 0; i < iterations; ++i) f();
      std::uint64_t spent = detail::bench_clock() - start;
      if (spent >= 1'000'000 || iterations >= (1u << 30)) break;
      iterations *= 2;
    }
    sample_count_ = 0;
    while (sample_count_ < kSamples) {
      std::uint64_t start = detail::bench_clock();
      for (std::uint64_t i = 0; i < iterations; ++i) f();
      std::uint64_t spent = detail::bench_clock() - start;
      samples_[sample_count_++] = static_cast<double>(spent) / static_cast<double>(iterations);
    }
  }

  // A fixed number of samples, kept in place: no container header for every suite file.
  static constexpr std::size_t kSamples = 50;
  Mode mode_;
  std::uint64_t bytes_ = 0;
  std::size_t sample_count_ = 0;
  double samples_[kSamples];
};

// Keeps the optimiser from removing a computation whose result is otherwise unused.
template <class T>
inline void black_box(T&& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

RUNNER_END_NAMESPACE
