#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/run_tally.h"
#include "report/console_output.h"
#include "report/terminal.h"
#include "unit/report/memory_sink.h"

namespace runner::testing {

// Writes visible markers instead of escape sequences, so colour placement can be compared.
class MarkerTerminal final : public Terminal {
 public:
  IoValue<bool> set_foreground(ByteSink& out, unsigned colour) override {
    RUNNER_TRY(out.write("<fg" + std::to_string(colour) + ">"));
    return true;
  }
  IoValue<bool> reset_attributes(ByteSink& out) override {
    RUNNER_TRY(out.write("<reset>"));
    return true;
  }
};

// Accepts `budget` writes, then fails every further one with ENOSPC.
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(int budget) : budget_(budget) {}
  IoResult write(std::string_view) override {
    if (budget_-- > 0) return {};
    return IoError::os(28);
  }
  IoResult flush() override { return {}; }

 private:
  int budget_;
};

// An in-memory console output, optionally in the terminal form; colour is off for the plain
// form and on for the terminal form unless said otherwise.
struct Capture {
  std::shared_ptr<MemorySink> sink = std::make_shared<MemorySink>();

  ConsoleOutput plain(bool colour = false) const { return ConsoleOutput(sink, nullptr, colour); }
  ConsoleOutput terminal(bool colour = true) const {
    return ConsoleOutput(sink, std::make_unique<MarkerTerminal>(), colour);
  }
  const std::string& text() const { return sink->bytes(); }
};

inline CaseDescriptor check(std::string_view name, TestKind kind = TestKind::integration) {
  CaseDescriptor d;
  d.name = name;
  d.kind = kind;
  return d;
}

inline CaseDescriptor ignored_check(std::string_view name,
                                    std::optional<std::string_view> message = std::nullopt) {
  CaseDescriptor d = check(name);
  d.ignore = true;
  d.ignore_message = message;
  return d;
}

inline TallyEntry entry(const CaseDescriptor& d, std::string output = {}) {
  return TallyEntry{d, std::move(output)};
}

// Runs `command` with `input` on its standard input; returns its exit status, or -1 when it
// could not be run. Its standard output (and error) goes to `output`.
inline int run_tool(const std::string& command, const std::string& input, std::string& output) {
  char path[] = "/tmp/report_tool_input_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  FILE* file = fdopen(fd, "wb");
  std::fwrite(input.data(), 1, input.size(), file);
  std::fclose(file);
  FILE* pipe = popen((command + " < " + path + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    std::remove(path);
    return -1;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  std::remove(path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool tool_available(const std::string& name) {
  std::string ignored;
  return run_tool("command -v " + name, "", ignored) == 0;
}

}  // namespace runner::testing
