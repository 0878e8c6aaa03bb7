/*
 * Builds one listener of each registered type and passes each run and check event to all of them
 * in registration order through tell. An exception from any listener becomes an IoError of the
 * "listener" kind, and the remaining listeners are not told of that event. run_start must come
 * first, because it sizes the start-time table that check_start fills and check_end reads. Every
 * hook returns at once when there are no listeners.
 */
#include "engine/run/run_listeners.h"

#include <cxxabi.h>

#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "core/demangle.h"
#include "core/listeners.h"
#include "runner/panic.h"

RUNNER_BEGIN_NAMESPACE
namespace {

constexpr const char* kListenerErrorKind = "listener";

// What the exception being handled says about itself, on one line.
std::string current_exception_text() {
  std::string text;
  try {
    // Rethrows the exception now being handled so it can be classified, so this must be called
    // only from inside a catch handler, as listener_error is.
    throw;
  } catch (const PanicException& panic) {
    const PanicPayload& payload = panic.payload();
    text = payload.is_text() ? "panic: " + payload.message()
                             : "panic with a value of type " + payload.type_name();
  } catch (const std::exception& error) {
    text = demangled_name(typeid(error).name()) + ": " + error.what();
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    text = "exception of type " + (type ? demangled_name(type->name()) : std::string("unknown"));
  }
  // Line breaks become spaces so the error text stays on one line.
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

IoError listener_error(const char* listener, const char* hook) {
  return IoError::custom(kListenerErrorKind, std::string("listener ") + listener + " threw from " +
                                                 hook + ": " + current_exception_text());
}

CheckLocation location_of(const CaseDescriptor& descriptor) {
  return {descriptor.source_file, descriptor.start_line, descriptor.start_column};
}

CheckEnd::Outcome outcome_of(const TestOutcome& outcome) {
  switch (outcome.kind) {
    case TestOutcome::Kind::passed:
      return CheckEnd::Outcome::passed;
    case TestOutcome::Kind::ignored:
      return CheckEnd::Outcome::ignored;
    case TestOutcome::Kind::measured:
      return CheckEnd::Outcome::measured;
    case TestOutcome::Kind::failed:
    case TestOutcome::Kind::failed_with_message:
    case TestOutcome::Kind::time_limit_exceeded:
      break;
  }
  // All three failure kinds fall through to here, as does any kind the switch does not name.
  return CheckEnd::Outcome::failed;
}

std::chrono::nanoseconds nanoseconds_of(const Duration& duration) {
  // For example, 1 second and 250000000 nanoseconds give 1250000000 nanoseconds.
  return std::chrono::seconds(duration.secs) + std::chrono::nanoseconds(duration.nanos);
}

}  // namespace

IoValue<RunListeners> RunListeners::make() {
  RunListeners made;
  for (const ListenerType& type : listener_types()) {
    try {
      made.listeners_.push_back({type.name, type.make()});
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      // The first constructor that throws ends make, and the listeners already built are destroyed
      // along with made.
      return listener_error(type.name, "its constructor");
    }
  }
  return made;
}

template <class Hook>
IoResult RunListeners::tell(const char* hook_name, const Hook& hook) {
  for (Entry& entry : listeners_) {
    try {
      hook(*entry.listener);
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      // The first listener that throws ends the hook, so the listeners after it are not told.
      return listener_error(entry.name, hook_name);
    }
  }
  return {};
}

IoResult RunListeners::run_start(const RunTally& tally, std::optional<std::uint64_t> shuffle_seed) {
  if (listeners_.empty()) return {};
  // One slot per scheduled check, indexed by its identifier; an id at or past tally.total is never
  // timed.
  started_.assign(tally.total, std::nullopt);
  const RunStart run{tally.total, tally.filtered_out, shuffle_seed};
  return tell("on_run_start", [&](Listener& listener) { listener.on_run_start(run); });
}

IoResult RunListeners::check_start(const CaseDescriptor& descriptor, std::size_t id) {
  if (listeners_.empty()) return {};
  if (id < started_.size()) started_[id] = std::chrono::steady_clock::now();
  const CheckStart check{descriptor.name, descriptor.kind,
                         descriptor.alignment == NameAlignment::pad_right, location_of(descriptor)};
  return tell("on_check_start", [&](Listener& listener) { listener.on_check_start(check); });
}

IoResult RunListeners::check_end(const FinishedTest& record) {
  if (listeners_.empty()) return {};
  const auto now = std::chrono::steady_clock::now();
  const TestOutcome& outcome = record.outcome;
  CheckEnd check;
  check.name = record.descriptor.name;
  check.kind = record.descriptor.kind;
  check.outcome = outcome_of(outcome);
  // Declared outside the switch so the measurement summary lives until every listener has been
  // told.
  std::string message;
  switch (outcome.kind) {
    case TestOutcome::Kind::failed:
    case TestOutcome::Kind::failed_with_message:
      check.message = outcome.message;
      break;
    case TestOutcome::Kind::time_limit_exceeded:
      check.message = "time limit exceeded";
      break;
    case TestOutcome::Kind::ignored:
      if (record.descriptor.ignore_message) check.message = *record.descriptor.ignore_message;
      break;
    case TestOutcome::Kind::measured:
      message = measurement_summary(outcome.bench);
      check.message = message;
      break;
    case TestOutcome::Kind::passed:
      break;
  }
  check.output = record.captured_output;
  // Ignored checks get no duration. A measured exec_time is used first; otherwise the time since
  // check_start is used, for example a start at 2.0 s and an end at 2.5 s gives 500 ms.
  if (check.outcome != CheckEnd::Outcome::ignored) {
    if (record.exec_time) {
      check.duration = nanoseconds_of(*record.exec_time);
    } else if (record.id < started_.size() && started_[record.id]) {
      check.duration =
          std::chrono::duration_cast<std::chrono::nanoseconds>(now - *started_[record.id]);
    }
  }
  check.location = location_of(record.descriptor);
  return tell("on_check_end", [&](Listener& listener) { listener.on_check_end(check); });
}

IoResult RunListeners::run_end(const RunTally& tally) {
  if (listeners_.empty()) return {};
  RunEnd run;
  run.passed = tally.passed;
  run.failed = tally.failed;
  run.ignored = tally.ignored;
  run.measured = tally.measured;
  run.filtered_out = tally.filtered_out;
  run.success = run_passed(tally);
  // The duration stays unset when the tally holds no run time.
  if (tally.run_time) run.duration = nanoseconds_of(*tally.run_time);
  return tell("on_run_end", [&](Listener& listener) { listener.on_run_end(run); });
}

bool is_listener_error(const IoError& error) {
  // Compares the kind string and excludes OS errors, so only errors made by listener_error match.
  return !error.is_os() && error.kind() == kListenerErrorKind;
}

RUNNER_END_NAMESPACE
