#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

enum class OptionKind {
  flag,        // no argument, at most once
  value,       // one argument, at most once
  repeatable,  // one argument per occurrence, any number of occurrences
};

// One row of an option table. Either name may be empty, not both.
struct OptionSpec {
  char short_name = 0;         // 0: none; otherwise one ASCII character
  std::string_view long_name;  // empty: none; otherwise two or more characters
  std::string_view hint;       // shown after the name for options that take an argument
  std::string_view help;
  OptionKind kind = OptionKind::flag;
};

using OptionTable = std::span<const OptionSpec>;

// What reading recorded: every option's occurrences in command-line order, and the free
// arguments. Options are looked up by either of their names.
class OptionMatches {
 public:
  OptionMatches(OptionTable table, std::vector<std::vector<std::optional<std::string>>> occurrences,
                std::vector<std::string> free_arguments);

  std::size_t count(std::string_view name) const;
  bool given(std::string_view name) const { return count(name) > 0; }
  // The value of the first occurrence, when the option was given.
  std::optional<std::string> value(std::string_view name) const;
  // The values of all occurrences, in order.
  std::vector<std::string> values(std::string_view name) const;
  const std::vector<std::string>& free_arguments() const { return free_; }

 private:
  const std::vector<std::optional<std::string>>& occurrences(std::string_view name) const;

  struct Names {
    char short_name;
    std::string long_name;
  };
  std::vector<Names> names_;
  std::vector<std::vector<std::optional<std::string>>> occurrences_;
  std::vector<std::string> free_;
};

struct ReadError {
  std::string message;
};

// Splits `arguments` (element 0, the program path, is skipped) into option occurrences and free
// arguments, or gives the message of the first malformed, unknown or repeated option.
std::variant<OptionMatches, ReadError> read_options(OptionTable table,
                                                    const std::vector<std::string>& arguments);

// The brief, "\n\nOptions:\n", one row per option (rows joined by "\n"), and a final "\n".
std::string format_help(OptionTable table, std::string_view brief);

// A help text as the lines of a row: words split at any white space, lines filled greedily up
// to `width` bytes; blank lines and indentation are not kept.
std::vector<std::string> wrap_help(std::string_view text, std::size_t width);

RUNNER_END_NAMESPACE
