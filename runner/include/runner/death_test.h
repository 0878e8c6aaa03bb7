#pragma once

// Death tests: the statement must end the process.
//   RUNNER_EXPECT_DEATH(parse_or_abort("x"), "bad input");
//   RUNNER_EXPECT_EXIT(std::exit(3), runner::exited_with(3), "");
//   RUNNER_EXPECT_EXIT(std::abort(), runner::killed_by(SIGABRT), "");
// The program is started again for the one check and the one statement (never forked, so that
// other checks' threads do not matter); the regular expression is searched for in what the
// statement wrote to standard error. Code of the check before the statement runs again in that
// process. Non-fatal: the check goes on.

#include <string>
#include <string_view>

#include "runner/assert.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// How a process must end for RUNNER_EXPECT_EXIT.
class ProcessEnd {
 public:
  enum class Kind { death, exit_status, signal };
  static ProcessEnd death() { return {Kind::death, 0}; }
  Kind kind() const { return kind_; }
  int value() const { return value_; }

 private:
  friend ProcessEnd exited_with(int status);
  friend ProcessEnd killed_by(int signal);
  ProcessEnd(Kind kind, int value) : kind_(kind), value_(value) {}
  Kind kind_;
  int value_;
};

// Ended by exit(status) or returning it from main.
inline ProcessEnd exited_with(int status) {
  return {ProcessEnd::Kind::exit_status, status};
}
// Ended by the signal.
inline ProcessEnd killed_by(int signal) {
  return {ProcessEnd::Kind::signal, signal};
}

namespace detail {

// In the process started for a death test: whether `file:line` is its statement.
bool is_death_statement(const char* file, int line);
// In that process, after the statement returned: ends it with the report that it did.
[[noreturn]] void death_statement_returned();
// In the checking process: starts the program again for this statement and judges its end.
Verdict judge_death(const char* file, int line, const ProcessEnd& end, std::string_view regex);

}  // namespace detail
RUNNER_END_NAMESPACE

#define RUNNER_EXPECT_DEATH(statement, regex) \
  RUNNER_DETAIL_DEATH(statement, ::runner::ProcessEnd::death(), regex)
#define RUNNER_EXPECT_EXIT(statement, end, regex) RUNNER_DETAIL_DEATH(statement, end, regex)
#define RUNNER_DETAIL_DEATH(statement, end, regex)                \
  if (::runner::detail::is_death_statement(__FILE__, __LINE__)) { \
    statement;                                                    \
    ::runner::detail::death_statement_returned();                 \
  } else                                                          \
    RUNNER_DETAIL_VERDICT(                                        \
        nonfatal, #statement,                                     \
        ::runner::detail::judged(                                 \
            ::runner::detail::judge_death(__FILE__, __LINE__, (end), (regex))))
