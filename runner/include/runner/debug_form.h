#pragma once

#include <concepts>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A text between double quotes with backslash, double quote and control bytes escaped.
std::string debug_text(std::string_view text);

// How assertion messages show a value: texts quoted, numbers in decimal, booleans as words,
// enumerations as their underlying number, anything else through its stream operator.
template <class T>
std::string debug_form(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return debug_text(std::string_view(value));
  } else if constexpr (std::is_same_v<T, char>) {
    return debug_text(std::string_view(&value, 1));
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (requires(std::ostream& os) { os << value; }) {
    std::ostringstream out;
    out << value;
    return out.str();
  } else {
    return "<value>";
  }
}

RUNNER_END_NAMESPACE
