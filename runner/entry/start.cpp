#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "core/process_exit.h"
#include "core/text.h"
#include "core/panic.h"
#include "core/panic_hook.h"
#include "engine/run/startup.h"
#include "runner/debug_form.h"
#include "runner/embed.h"
#include "runner/panic.h"

RUNNER_BEGIN_NAMESPACE
namespace {

int recorded_argc = 0;
char** recorded_argv = nullptr;

// A descriptor that is not open is replaced by the null device, so writes to it succeed.
void reopen_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0) std::abort();
    if (opened != fd) {
      if (dup2(opened, fd) < 0) std::abort();
      close(opened);
    }
  }
}

// The recorded arguments as texts; the first that is not UTF-8 panics, naming it.
std::vector<std::string> collect_arguments() {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(recorded_argc));
  for (int i = 0; i < recorded_argc; ++i) {
    std::string arg = recorded_argv[i];
    if (!is_valid_utf8(arg)) panic("argument is not valid UTF-8: " + debug_text(arg));
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace

int start(int argc, char** argv, void (*harness_main)()) {
  reopen_standard_descriptors();
  // A closed pipe becomes an output error the report writer sees, not a killed process.
  std::signal(SIGPIPE, SIG_IGN);
  install_process_hooks();
  recorded_argc = argc;
  recorded_argv = argv;
  try {
    harness_main();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    // A runner panic was reported when raised; any other exception is reported here.
    detail::take_escaped_panic(kUnknownLocation);
    return 101;
  }
  return 0;
}

void test_main_static(std::span<const TestCase* const> registry) {
  std::vector<std::string> args = collect_arguments();
  std::vector<TestCase> cases;
  cases.reserve(registry.size());
  for (const TestCase* entry : registry) {
    if (!entry->body.is_static() || entry->body.kind() == TestBody::Kind::converted_static_bench) {
      panic("non-static test case " + debug_text(entry->descriptor.name) +
            " in a static registry");
    }
    cases.push_back(*entry);
  }
  test_main(args, std::move(cases), std::nullopt);
}

int run_declared_tests(int argc, char** argv) {
  return start(argc, argv, [] { test_main(collect_arguments(), declared_tests(), std::nullopt); });
}

RUNNER_END_NAMESPACE
