#pragma once

// What the exception assertions check. A runner panic raised inside the watched expression is
// not an exception the assertion looks at: it goes on to end the check, as every panic does.

#include <cxxabi.h>

#include <string>
#include <string_view>

#include "runner/expression.h"
#include "runner/panic.h"
#include "runner/skip.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {

// Within a handler: the exception being handled, as "{type}: {what() quoted}" for a
// std::exception, else its type; both types demangled.
std::string describe_current_exception();
// "\nexpected: {expected}\n  thrown: {thrown}"
std::string exception_details(std::string_view expected, std::string_view thrown);
// Whether what() of the exception being handled contains `text` (false for other types).
bool current_exception_says(std::string_view text);

template <class F>
Verdict throws_any(F&& run) {
  try {
    run();
  } catch (const PanicException&) {
    throw;
  } catch (const SkipRequest&) {
    throw;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    return {};
  }
  return {false, exception_details("an exception", "nothing")};
}

template <class E, class F>
Verdict throws_as(F&& run, std::string_view type_as_written) {
  try {
    run();
  } catch (const PanicException&) {
    throw;
  } catch (const SkipRequest&) {
    throw;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const E&) {
    return {};
  } catch (...) {
    return {false, exception_details("an exception of type " + std::string(type_as_written),
                                     describe_current_exception())};
  }
  return {false,
          exception_details("an exception of type " + std::string(type_as_written), "nothing")};
}

template <class F>
Verdict throws_with(F&& run, std::string_view text) {
  try {
    run();
  } catch (const PanicException&) {
    throw;
  } catch (const SkipRequest&) {
    throw;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    if (current_exception_says(text)) return {};
    return {false, exception_details("an exception whose message contains " + debug_text(text),
                                     describe_current_exception())};
  }
  return {false, exception_details("an exception whose message contains " + debug_text(text),
                                   "nothing")};
}

template <class F>
Verdict throws_nothing(F&& run) {
  try {
    run();
  } catch (const PanicException&) {
    throw;
  } catch (const SkipRequest&) {
    throw;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    return {false, exception_details("no exception", describe_current_exception())};
  }
  return {};
}

}  // namespace detail
RUNNER_END_NAMESPACE
