#include "engine/supervise/supervised_worker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <variant>

#include "core/fd_output.h"
#include "core/number.h"
#include "core/process_exit.h"
#include "engine/run/interrupt.h"
#include "engine/run/run_stop.h"
#include "engine/run/run_wide_hooks.h"
#include "engine/check/launch.h"
#include "engine/context/check_context.h"
#include "engine/fatal/check_end_record.h"
#include "engine/fatal/sanitizer_reports.h"
#include "engine/panic/panic_report.h"
#include "engine/run/scheduler.h"
#include "engine/supervise/worker_protocol.h"

RUNNER_BEGIN_NAMESPACE
namespace {

struct Marker {
  int plan_fd = -1;
  int message_fd = -1;
  int report_fd = -1;
  pid_t supervisor = 0;
};

std::optional<Marker> read_marker() {
  const char* raw = std::getenv(kWorkerMarker);
  if (raw == nullptr) return std::nullopt;
  std::string_view text(raw);
  std::uint64_t numbers[4] = {};
  for (std::uint64_t& number : numbers) {
    const std::size_t comma = text.find(',');
    auto parsed = parse_unsigned(text.substr(0, comma));
    const auto* value = std::get_if<std::uint64_t>(&parsed);
    if (value == nullptr || *value > 0x7fffffff) return std::nullopt;
    number = *value;
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  if (!text.empty()) return std::nullopt;
  return Marker{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                static_cast<int>(numbers[2]), static_cast<pid_t>(numbers[3])};
}

bool is_pipe(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

// Where daemon and tool code in a check stops closing descriptors it did not open (3..1023).
constexpr int kUsualReach = 1024;

// Such code may also close up to the soft limit on open files. The worker's pipes are moved
// above both: the soft limit is raised only while they are moved (descriptors above a limit stay
// usable), so the checks and what they start keep the limit they were given. Where the hard
// limit leaves no room they stay put.
void move_out_of_reach(std::initializer_list<int*> fds) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t count = fds.size();
  const rlim_t usual_reach = kUsualReach;
  const rlim_t hard = limit.rlim_max;
  // Above the soft limit where the hard one allows it, else at the very top.
  rlim_t floor = std::max(limit.rlim_cur, usual_reach);
  if (hard != RLIM_INFINITY && floor + count > hard) floor = hard - count;
  if (floor < usual_reach) return;
  rlimit raised = limit;
  raised.rlim_cur = std::max(limit.rlim_cur, floor + count);
  if (raised.rlim_cur != limit.rlim_cur && setrlimit(RLIMIT_NOFILE, &raised) != 0) return;
  for (int* fd : fds) {
    const int high = fcntl(*fd, F_DUPFD_CLOEXEC, static_cast<int>(floor));
    if (high < 0) continue;
    close(*fd);
    *fd = high;
  }
  if (raised.rlim_cur != limit.rlim_cur) setrlimit(RLIMIT_NOFILE, &limit);
}

// One end of a pipe to the supervisor, known by its identity: a check may still close it (or
// every descriptor), and open a file of its own under the same number, which the worker must
// never write into or read from.
class Channel {
 public:
  explicit Channel(int fd) : fd_(fd) {
    struct stat status;
    if (fstat(fd, &status) == 0) {
      device_ = status.st_dev;
      inode_ = status.st_ino;
    }
  }
  int fd() const { return fd_; }
  bool intact() const {
    struct stat status;
    return fstat(fd_, &status) == 0 && status.st_dev == device_ && status.st_ino == inode_;
  }
  // Before each use. A system call costs microseconds here, so it is made only for a descriptor
  // left within reach: a number out of reach is given to a check's own file only if the check
  // closed it and then opened a thousand files. A closed one fails the call instead.
  bool usable() const { return fd_ >= kUsualReach || intact(); }

 private:
  int fd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

[[noreturn]] void refuse(std::string_view reason) {
  (void)write_all(STDERR_FILENO, "error: supervised worker: " + std::string(reason) + "\n");
  end_process(101);
}

// The worker cannot tell its supervisor any more; the supervisor learns of it from the end of
// the messages and fails the checks that were running (none is reported as passed).
[[noreturn]] void channel_lost() {
  refuse("a test closed the worker's pipe to the supervisor");
}

bool read_exactly(int fd, char* into, std::size_t size) {
  while (size > 0) {
    ssize_t n = read(fd, into, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The plan: its length in 8 bytes, then its bytes.
std::optional<std::string> read_plan(int fd) {
  std::uint64_t size = 0;
  if (!read_exactly(fd, reinterpret_cast<char*>(&size), sizeof size)) return std::nullopt;
  if (size > kMaxPlanSize) return std::nullopt;
  std::string bytes(size, '\0');
  if (!read_exactly(fd, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

std::atomic<pid_t> supervisor_pid{0};

// Interrupting the run is the supervisor's decision: it asks for it with a queued signal and
// the scheduler then reports the running checks with their output. A handler (not an ignored
// signal) so that processes the checks start get the default action back.
void on_interrupt_signal(int sig, siginfo_t* info, void* /*context*/) {
  if (info != nullptr && info->si_code == SI_QUEUE && info->si_pid == supervisor_pid.load() &&
      info->si_value.sival_int == kStopRequest) {
    record_interrupt(sig);
  }
}

void take_interrupts_from_supervisor(pid_t supervisor) {
  supervisor_pid.store(supervisor);
  // Starts the thread that wakes the scheduler; the handler below replaces the usual one.
  install_interrupt_handler();
  struct sigaction action {};
  action.sa_sigaction = on_interrupt_signal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

bool is_supervised_worker() { return std::getenv(kWorkerMarker) != nullptr; }

void run_supervised_worker(const RunOptions& options, const std::vector<TestCase>& cases) {
  std::optional<Marker> marker = read_marker();
  // Checks that start this executable again must not become workers themselves.
  unsetenv(kWorkerMarker);
  if (!marker || !is_pipe(marker->plan_fd) || !is_pipe(marker->message_fd) ||
      !is_pipe(marker->report_fd)) {
    refuse("the process was not started by a supervisor");
  }
  // Processes the checks start must not hold the pipes open: the supervisor learns of this
  // worker's end from the end of its messages.
  fcntl(marker->plan_fd, F_SETFD, FD_CLOEXEC);
  fcntl(marker->message_fd, F_SETFD, FD_CLOEXEC);
  fcntl(marker->report_fd, F_SETFD, FD_CLOEXEC);
  move_out_of_reach({&marker->plan_fd, &marker->message_fd, &marker->report_fd});
  // A check that crashes or exits the worker (or fails after its end) names itself, with its
  // output, to the supervisor in a record.
  set_check_end_record_fd(marker->report_fd);
  keep_sanitizer_reports_for_records();
  // A worker whose supervisor is gone has nobody to report to.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != marker->supervisor) end_process(101);
  take_interrupts_from_supervisor(marker->supervisor);

  std::optional<std::string> bytes = read_plan(marker->plan_fd);
  std::optional<WorkerPlan> plan = bytes ? decode_plan(*bytes) : std::nullopt;
  if (!plan) refuse("unreadable plan");
  // Output written straight to the console (without capture, or raw writes to descriptor 1)
  // must follow the report line of its check's start where an ordinary run puts it there: each
  // start then waits for the supervisor's go.
  const Channel go(wait_for_go(options, plan->threads) ? marker->plan_fd : -1);
  if (go.fd() < 0) close(marker->plan_fd);
  std::vector<std::string_view> names;
  names.reserve(cases.size());
  for (const TestCase& test_case : cases) names.push_back(test_case.descriptor.name);
  if (plan->fingerprint != registry_fingerprint(names)) {
    refuse("the checks registered differ from the supervisor's");
  }
  for (std::size_t position : plan->positions) {
    if (position >= cases.size()) refuse("unreadable plan");
  }
  if (plan->backtrace_note_shown) mark_backtrace_note_used();

  // Messages go out in as few writes as the supervisor can afford: a start at once (a check
  // that crashes must be known to have started), a finished record with the start that follows
  // it straight away (so one write per check), or at once when nothing more is to start.
  const Channel out(marker->message_fd);
  std::string outgoing;
  std::size_t starts_left = plan->check_ids.size() + plan->benchmark_ids.size();
  auto send = [&out, &outgoing](const WorkerMessage& message, bool now) {
    append_message(outgoing, message);
    if (!now) return;
    if (!out.usable()) channel_lost();
    if (!write_all(out.fd(), outgoing).ok()) {
      if (!out.intact()) channel_lost();
      // Nobody is listening any more: the supervisor has ended this worker's part of the run.
      end_process(101);
    }
    outgoing.clear();
  };
  EventHandler handle_event = [&](RunEvent event) -> IoResult {
    if (auto* started = std::get_if<StartedEvent>(&event)) {
      if (starts_left > 0) --starts_left;
      send(WorkerStarted{started->id}, true);
      char answer = 0;
      if (go.fd() >= 0 && !go.usable()) channel_lost();
      if (go.fd() >= 0 && !read_exactly(go.fd(), &answer, 1)) {
        if (!go.intact()) channel_lost();
        end_process(101);
      }
    } else if (auto* timed_out = std::get_if<TimedOutEvent>(&event)) {
      send(WorkerTimedOut{timed_out->id}, true);
    } else if (auto* finished = std::get_if<FinishedEvent>(&event)) {
      FinishedTest& record = finished->record;
      const bool stops = stops_run(options, record.outcome);
      // The note counts as shown once a delivered report carries it (or it went straight to
      // standard error); a passing check's output, never shown, stays here but its note counts.
      auto has_note = [](const std::string& output) {
        return output.find(kBacktraceNote) != std::string::npos;
      };
      bool note_shown = options.no_capture || has_note(record.captured_output);
      for (const FailedAttempt& attempt : record.failed_attempts) {
        note_shown = note_shown || has_note(attempt.captured_output);
      }
      note_shown = note_shown && backtrace_note_used();
      // A check that passed only when run again is shown with every attempt.
      if (record.outcome.kind == TestOutcome::Kind::passed && !options.show_output &&
          record.failed_attempts.empty()) {
        record.captured_output.clear();
      }
      send(WorkerFinished{record.id, std::move(record.outcome), record.exec_time,
                          std::move(record.captured_output), note_shown,
                          std::move(record.failed_attempts)},
           starts_left == 0 || stops);
    }
    return {};
  };

  RunPlan work;
  work.positions = std::move(plan->positions);
  work.check_ids = std::move(plan->check_ids);
  work.benchmark_ids = std::move(plan->benchmark_ids);
  const bool runs_any = !work.check_ids.empty() || !work.benchmark_ids.empty();
  if (runs_any && !run_before_all_hooks(!options.no_capture)) {
    send(WorkerBeforeAllFailed{}, true);
    end_process(101);
  }
  (void)run_plan(options, cases, work, plan->threads, handle_event, Launcher(&launch_check),
                 kWarningTime);
  const bool after_all_passed = !runs_any || run_after_all_hooks(!options.no_capture);
  if (!after_all_passed) send(WorkerAfterAllFailed{}, false);
  send(WorkerDone{}, true);
  // Checks left behind by a fail-fast stop may still be running: end without waiting for them.
  end_process(failures_outside_checks() || !after_all_passed ? 101 : 0);
}

RUNNER_END_NAMESPACE
