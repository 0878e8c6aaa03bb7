#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/duration.h"
#include "core/outcome.h"
#include "core/run_options.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// What the supervisor asks of one worker process: the run's selected positions (so that
// identifiers mean the same in both processes) and the checks and benchmarks to run, in order.
struct WorkerPlan {
  std::uint64_t fingerprint = 0;  // of the registered names; guards against a differing registry
  std::size_t threads = 1;
  bool backtrace_note_shown = false;
  std::vector<std::size_t> positions;
  std::vector<std::size_t> check_ids;
  std::vector<std::size_t> benchmark_ids;
};

std::string encode_plan(const WorkerPlan& plan);
// A plan is sent as its length in 8 bytes, then its bytes; a longer one is refused.
inline constexpr std::uint64_t kMaxPlanSize = std::uint64_t{1} << 32;
// Absent when the bytes are not a whole plan.
std::optional<WorkerPlan> decode_plan(std::string_view bytes);

// Whether each start waits for the supervisor to have reported it: when output goes straight to
// the console in an order an ordinary run keeps (no capture, or one check at a time).
inline bool wait_for_go(const RunOptions& options, std::size_t threads) {
  return options.no_capture || threads == 1;
}

// An interrupted supervisor asks its worker to report its running checks as interrupted by
// sending it the same signal, queued with this value. That signal from anyone else (the
// terminal's whole process group) leaves the worker alone: the supervisor decides.
inline constexpr int kStopRequest = 0x53544f50;

// Messages from a worker, in the order its scheduler produced the events.
struct WorkerStarted {
  std::size_t id = 0;
};
struct WorkerTimedOut {
  std::size_t id = 0;
};
struct WorkerFinished {
  std::size_t id = 0;
  TestOutcome outcome;
  std::optional<Duration> exec_time;
  std::string captured_output;
  bool backtrace_note_shown = false;           // the process's note has been used by now
  std::vector<FailedAttempt> failed_attempts;  // when it was run again (TEST_RETRIES)
};
struct WorkerDone {};
// A run-wide hook failed in the worker; its report is on standard error already. A failed
// before-all is the last message: the worker runs no check and ends with status 101.
struct WorkerBeforeAllFailed {};
struct WorkerAfterAllFailed {};

using WorkerMessage = std::variant<WorkerStarted, WorkerTimedOut, WorkerFinished, WorkerDone,
                                   WorkerBeforeAllFailed, WorkerAfterAllFailed>;

// One framed message: a 4-byte length, a type byte, the fields.
std::string encode_message(const WorkerMessage& message);
// The same bytes, appended to `bytes`.
void append_message(std::string& bytes, const WorkerMessage& message);

// Cuts a byte stream into messages. Once a frame is malformed the stream is unusable.
class MessageReader {
 public:
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next complete message, if one has arrived.
  std::optional<WorkerMessage> next();
  bool malformed() const { return malformed_; }
  // Bytes of an unfinished frame are waiting.
  bool partial() const { return buffer_.size() > consumed_; }

 private:
  std::string buffer_;
  std::size_t consumed_ = 0;
  bool malformed_ = false;
};

// The fingerprint of the registered names in order.
std::uint64_t registry_fingerprint(const std::vector<std::string_view>& names);

RUNNER_END_NAMESPACE
