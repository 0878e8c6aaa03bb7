#pragma once

#include <cstdint>
#if !defined(__clang__)
#include <source_location>
#endif

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Where a panic was raised. g++ has std::source_location; clang 14 with this standard library
// does not, but offers the column builtin that g++ 12 lacks.
struct SourceLocation {
  const char* file = "";
  std::uint32_t line = 0;
  std::uint32_t column = 0;

#if defined(__clang__)
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          std::uint32_t line = __builtin_LINE(),
                                          std::uint32_t column = __builtin_COLUMN()) {
    return SourceLocation{file, line, column};
  }
#else
  static constexpr SourceLocation current(
      std::source_location here = std::source_location::current()) {
    return SourceLocation{here.file_name(), here.line(), here.column()};
  }
#endif
};

RUNNER_END_NAMESPACE
