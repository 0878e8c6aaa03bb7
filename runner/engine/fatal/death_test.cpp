/*
 * Runs death tests by starting this same executable again, for only the current check. The child
 * gets an environment variable naming the statement as "file:line". In the child,
 * is_death_statement is true only for that statement, and it sets the flag that
 * death_statement_running reports. If the statement returns, death_statement_returned writes a
 * marker to standard error and exits with 0. The parent's judge_death gathers the child's standard
 * error and exit status, then compares them with the expected ProcessEnd and regex.
 */
#include "runner/death_test.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/fd_output.h"
#include "engine/context/check_context.h"
#include "engine/fatal/death_statement.h"

extern char** environ;

RUNNER_BEGIN_NAMESPACE
namespace {

// Names the one statement a process started for a death test runs: "file:line".
constexpr const char* kStatementMarker = "__RUNNER_DEATH_STATEMENT";
// Written to standard error by that process when its statement returned.
constexpr const char* kReturned = "\n__RUNNER_DEATH_STATEMENT_RETURNED\n";

std::string location_text(const char* file, int line) {
  return std::string(file) + ":" + std::to_string(line);
}

// Settings that would make the started program run something other than the one check here.
bool left_out_of_child(const char* entry) {
  // Matched as prefixes of "NAME=value" entries. The statement marker is removed here because
  // run_child adds its own.
  static const char* const names[] = {
      "TEST_SUPERVISE=",  "TEST_TOTAL_SHARDS=", "TEST_SHARD_INDEX=",  "TEST_SHARD_STATUS_FILE=",
      "XML_OUTPUT_FILE=", "TEST_SHUFFLE=",      "TEST_SHUFFLE_SEED=", "__RUNNER_DEATH_STATEMENT="};
  for (const char* name : names) {
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

struct ChildEnd {
  int status = 0;
  std::string err;
  std::string failure;  // set when the child could not be run
};

// The pipe is opened close-on-exec so that only the dup2'd copy reaches the child as its standard
// error. The parent closes its write end so that read reaches end-of-file once the child's side
// closes. Standard error is read in full before waitpid, so a child cannot block forever on a full
// pipe.
ChildEnd run_child(const std::string& check, const std::string& statement) {
  ChildEnd end;
  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    end.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
    return end;
  }
  std::vector<std::string> args = {"death-test",     "--exact", check,         "--include-ignored",
                                   "--test-threads", "1",       "--no-capture"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string marker = std::string(kStatementMarker) + "=" + statement;
  std::vector<char*> envp;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!left_out_of_child(*entry)) envp.push_back(*entry);
  }
  envp.push_back(marker.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  pid_t pid = 0;
  // /proc/self/exe reruns the very program that is running, whatever path it was started by.
  int error = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(err_pipe[1]);
  if (error != 0) {
    close(err_pipe[0]);
    end.failure = std::string("cannot start the program again: ") + std::strerror(error);
    return end;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(err_pipe[0], buffer, sizeof buffer);
    if (n > 0) {
      end.err.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(err_pipe[0]);
  while (waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  return end;
}

// For example, a status from SIGABRT gives "killed by signal 6 (SIGABRT)". sigabbrev_np returns
// the name without its "SIG" prefix, so it is added here.
std::string describe_end(int status) {
  if (WIFSIGNALED(status)) {
    int signal = WTERMSIG(status);
    const char* name = sigabbrev_np(signal);
    return "killed by signal " + std::to_string(signal) +
           (name != nullptr ? std::string(" (SIG") + name + ")" : std::string());
  }
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

std::string describe_expected(const ProcessEnd& end) {
  switch (end.kind()) {
    case ProcessEnd::Kind::death:
      return "death (a signal or a non-zero exit status)";
    case ProcessEnd::Kind::exit_status:
      return "exit with status " + std::to_string(end.value());
    case ProcessEnd::Kind::signal: {
      const char* name = sigabbrev_np(end.value());
      return "death by signal " + std::to_string(end.value()) +
             (name != nullptr ? std::string(" (SIG") + name + ")" : std::string());
    }
  }
  return {};
}

bool ended_as(const ProcessEnd& expected, int status) {
  switch (expected.kind()) {
    case ProcessEnd::Kind::death:
      // A death is either any signal or a non-zero exit; exit status 0 never counts.
      return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
    case ProcessEnd::Kind::exit_status:
      return WIFEXITED(status) && WEXITSTATUS(status) == expected.value();
    case ProcessEnd::Kind::signal:
      return WIFSIGNALED(status) && WTERMSIG(status) == expected.value();
  }
  return false;
}

// Set only in the child process, by the statement that matches its marker.
std::atomic<bool> statement_running{false};

}  // namespace

bool death_statement_running() {
  return statement_running.load();
}

bool detail::is_death_statement(const char* file, int line) {
  const char* marker = std::getenv(kStatementMarker);
  // An exact string match against "file:line", so only one statement in the child ever matches.
  if (marker == nullptr || location_text(file, line) != marker) return false;
  statement_running.store(true);
  return true;
}

void detail::death_statement_returned() {
  (void)write_all(STDERR_FILENO, kReturned);
  // _Exit skips atexit handlers and static destructors. The status is 0, so the marker, not the
  // status, is what shows that the statement returned.
  std::_Exit(0);
}

detail::Verdict detail::judge_death(const char* file, int line, const ProcessEnd& end,
                                    std::string_view regex) {
  // In a process started for another death statement of the check, this one is left alone.
  if (std::getenv(kStatementMarker) != nullptr) return {};
  CheckContextHandle context = current_check_context();
  if (!context) return {false, "\n   error: a death test runs only inside a check"};
  ChildEnd child = run_child(context->name(), location_text(file, line));
  if (!child.failure.empty()) return {false, "\n   error: " + child.failure};
  std::string expected = describe_expected(end);
  if (!regex.empty()) expected += ", with standard error matching " + debug_text(regex);
  std::string::size_type returned = child.err.find(kReturned);
  bool statement_returned = returned != std::string::npos;
  // Everything from the marker onward is cut, so the regex and the report see only what the
  // statement itself wrote.
  if (statement_returned) child.err.erase(returned);
  bool matched = false;
  try {
    // An empty regex matches any text, so then only the end status decides.
    matched = std::regex_search(child.err, std::regex(std::string(regex)));
  } catch (const std::regex_error& bad) {
    return {false, "\nexpected: " + expected + "\n   error: bad regular expression: " + bad.what()};
  }
  // The check passes only if the statement did not return, the status matches and the regex
  // matches standard error.
  if (!statement_returned && ended_as(end, child.status) && matched) return {};
  std::string details =
      "\nexpected: " + expected + "\n  actual: " +
      (statement_returned ? std::string("the statement returned") : describe_end(child.status));
  details += "\n  stderr: " + debug_text(child.err);
  return {false, details};
}

RUNNER_END_NAMESPACE
