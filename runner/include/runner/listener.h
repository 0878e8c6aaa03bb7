#pragma once

// A listener sees a run's events beside the report format the command line chose: a format of
// your own, a progress file, a notice to another tool.
//
//   struct Progress : runner::Listener {
//     void on_check_end(const runner::CheckEnd& check) override { log(check.name); }
//   };
//   RUNNER_LISTENER(Progress);
//
// Each hook is called on the main thread, one at a time, in the order the report shows the
// events; a hook not overridden does nothing. An exception that leaves a hook (or the
// constructor) stops the run with status 101. Listings (--list) call no listener.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "runner/check_result.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Where a check was declared; empty and 0 for a check made at run time without a place.
struct CheckLocation {
  std::string_view file;
  std::size_t line = 0;
  std::size_t column = 0;
};

struct RunStart {
  std::size_t selected = 0;                   // checks that will be reported, ignored ones included
  std::size_t filtered_out = 0;               // left out by filters, --skip, tags or the shard
  std::optional<std::uint64_t> shuffle_seed;  // the seed of a shuffled run
};

struct CheckStart {
  std::string_view name;
  TestKind kind = TestKind::unit;
  bool benchmark = false;  // a benchmark that is measured (--bench), not run once as a check
  CheckLocation location;
};

struct CheckEnd {
  enum class Outcome { passed, failed, ignored, measured };

  std::string_view name;
  TestKind kind = TestKind::unit;
  Outcome outcome = Outcome::passed;
  // Why a failed check failed: the panic message or what the runner found wrong; the reason
  // of an ignored check, when it has one. Empty otherwise.
  std::string_view message;
  std::string_view output;  // what the check printed (empty with --no-capture)
  // From the check's start to its end; absent for an ignored check.
  std::optional<std::chrono::nanoseconds> duration;
  CheckLocation location;
};

struct RunEnd {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  std::size_t filtered_out = 0;
  bool success = false;  // no check failed and nothing else went wrong
  std::chrono::nanoseconds duration{};
};

struct Listener {
  virtual ~Listener() = default;
  virtual void on_run_start(const RunStart& /*run*/) {}
  virtual void on_check_start(const CheckStart& /*check*/) {}
  virtual void on_check_end(const CheckEnd& /*check*/) {}
  virtual void on_run_end(const RunEnd& /*run*/) {}
};

namespace detail {

struct ListenerRegistration {
  ListenerRegistration(const char* name, std::unique_ptr<Listener> (*make)());
};

template <class T>
std::unique_ptr<Listener> make_listener() {
  return std::make_unique<T>();
}

}  // namespace detail
RUNNER_END_NAMESPACE

// Registers a listener type, default-constructed once per run before its first event.
#define RUNNER_LISTENER(type)                                                                \
  static const ::runner::detail::ListenerRegistration RUNNER_DETAIL_LISTENER_NAME(__LINE__)( \
      #type, &::runner::detail::make_listener<type>)
#define RUNNER_DETAIL_LISTENER_NAME(line) RUNNER_DETAIL_LISTENER_JOIN(runner_listener_, line)
#define RUNNER_DETAIL_LISTENER_JOIN(a, b) a##b
