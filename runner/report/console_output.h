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

// Colour numbers of the standard palette used by the reports.
enum Colour : unsigned { red = 1, green = 2, yellow = 3, cyan = 6 };

// The console output of a run or listing: plain, or with a terminal that can emit colours, and
// whether the report uses colour at all.
class ConsoleOutput {
 public:
  ConsoleOutput(std::shared_ptr<ByteSink> sink, std::unique_ptr<Terminal> terminal,
                bool colour_in_use);

  IoResult write(std::string_view bytes);
  IoResult flush();
  // Write then flush: how every piece of plain text of the console reports is written.
  IoResult write_flushed(std::string_view bytes);
  IoValue<bool> set_foreground(unsigned colour);
  IoValue<bool> reset_attributes();

  // A coloured word: in colour only when colour is in use and this output is a terminal.
  IoResult write_coloured(std::string_view word, unsigned colour);

 private:
  std::shared_ptr<ByteSink> sink_;
  std::unique_ptr<Terminal> terminal_;
  bool colour_in_use_;
};

// Standard output (through `sink` when given). With colour in use, in the terminal form when a
// description of TERM can be opened; the description is not read otherwise.
ConsoleOutput open_console_output(bool colour_in_use, std::shared_ptr<ByteSink> sink = nullptr);

// always: yes; never: no; automatic: capture on and standard output is a terminal.
bool colour_in_use(const RunOptions& options);

RUNNER_END_NAMESPACE
