#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/io_error.h"
#include "report/console_output.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Standard output for the supervisor's reports. While held, the report lines of a batch of the
// worker's messages gather here and go out in one write when released; otherwise every write goes
// straight through. The supervisor releases it before anything else may reach the console after
// those lines: a go to the worker, its own standard error, a wait for the worker, the process end.
class HeldStdout final : public ByteSink {
 public:
  // `fd`: standard output, or another descriptor in tests.
  explicit HeldStdout(int fd = 1) : fd_(fd) {}

  IoResult write(std::string_view bytes) override;
  // Nothing to do: held bytes wait for release, others are out already.
  IoResult flush() override { return {}; }

  void hold() { held_ = true; }
  // Writes what has gathered; writes go straight through again.
  IoResult release();

 private:
  IoResult write_pending();

  // Beyond this a batch's lines go out early (a shown output of many megabytes is not copied).
  static constexpr std::size_t kMaxPending = std::size_t{64} << 10;
  int fd_;
  std::string pending_;
  bool held_ = false;
};

RUNNER_END_NAMESPACE
