#pragma once

#include <string>
#include <string_view>

#include "runner/debug_form.h"
#include "runner/panic.h"
#include "runner/values_equal.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

namespace detail {
// "assertion `left {op} right` failed: {message}\n  left: {l}\n right: {r}"; without a message
// the text after "failed" is left out.
std::string assertion_message(std::string_view op, std::string_view message,
                              std::string_view left, std::string_view right);
}  // namespace detail

template <class L, class R>
void assert_eq(const L& left, const R& right, std::string_view message = {},
               SourceLocation location = SourceLocation::current()) {
  if (!values_equal(left, right)) {
    panic(detail::assertion_message("==", message, debug_form(left), debug_form(right)),
          location);
  }
}

template <class L, class R>
void assert_ne(const L& left, const R& right, std::string_view message = {},
               SourceLocation location = SourceLocation::current()) {
  if (!values_differ(left, right)) {
    panic(detail::assertion_message("!=", message, debug_form(left), debug_form(right)),
          location);
  }
}

// Panics with "assertion failed: {message}" when the condition is false.
void assert_true(bool condition, std::string_view message = {},
                 SourceLocation location = SourceLocation::current());

RUNNER_END_NAMESPACE
