#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/io_error.h"
#include "core/run_options.h"
#include "report/terminal.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Where report bytes go: standard output in the product, memory in unit tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual IoResult write(std::string_view bytes) = 0;
  virtual IoResult flush() = 0;
};

// Standard output (descriptor 1), written through without buffering.
class StdoutSink final : public ByteSink {
 public:
  IoResult write(std::string_view bytes) override;
  IoResult flush() override;
};

// Collects bytes in memory (tests, and writers that need the whole text first).
class MemorySink final : public ByteSink {
 public:
  IoResult write(std::string_view bytes) override;
  IoResult flush() override { return {}; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Colour numbers of the standard palette used by the reports.
enum Colour : unsigned { red = 1, green = 2, yellow = 3, cyan = 6 };

// The console output of a run or listing: plain, or with a terminal that can emit colours.
class ConsoleOutput {
 public:
  ConsoleOutput(std::shared_ptr<ByteSink> sink, std::unique_ptr<Terminal> terminal);

  IoResult write(std::string_view bytes);
  IoResult flush();
  // Write then flush: how every piece of plain text of the console reports is written.
  IoResult write_flushed(std::string_view bytes);
  bool is_terminal() const { return terminal_ != nullptr; }
  IoValue<bool> set_foreground(unsigned colour);
  IoValue<bool> reset_attributes();

  // A coloured word: in colour only when `colour_in_use` and this output is a terminal.
  IoResult write_coloured(std::string_view word, unsigned colour, bool colour_in_use);

  ByteSink& sink() { return *sink_; }

 private:
  std::shared_ptr<ByteSink> sink_;
  std::unique_ptr<Terminal> terminal_;
};

// The terminal form when a description of TERM can be opened, otherwise the plain form.
ConsoleOutput open_console_output();

// always: yes; never: no; automatic: capture on and standard output is a terminal.
bool colour_in_use(const RunOptions& options);

RUNNER_END_NAMESPACE
