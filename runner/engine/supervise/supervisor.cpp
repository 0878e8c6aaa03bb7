#include "engine/supervise/supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include "core/clock_wait.h"
#include "core/fd_output.h"
#include "core/listeners.h"
#include "core/number.h"
#include "core/process_exit.h"
#include "core/text.h"
#include "engine/run/interrupt.h"
#include "engine/panic/panic_report.h"
#include "engine/run/check_reports.h"
#include "engine/run/check_timeout.h"
#include "engine/run/run_console.h"
#include "engine/run/run_stop.h"
#include "engine/run/scheduler.h"
#include "engine/supervise/held_stdout.h"
#include "engine/supervise/recovery_policy.h"
#include "engine/supervise/supervised_worker.h"
#include "engine/run/unfinished_checks.h"
#include "engine/supervise/worker_protocol.h"
#include "runner/panic.h"

extern char** environ;

RUNNER_BEGIN_NAMESPACE
namespace {

using Clock = std::chrono::steady_clock;

std::string signal_text(int signal) {
  std::string text = "signal " + std::to_string(signal);
  if (const char* name = sigabbrev_np(signal)) text += " (SIG" + std::string(name) + ")";
  return text;
}

// What a check that was running in a dead worker is failed with.
std::string death_text(int status) {
  if (WIFSIGNALED(status)) return "process crashed: " + signal_text(WTERMSIG(status));
  if (WIFEXITED(status)) return "process exited with status " + std::to_string(WEXITSTATUS(status));
  return "process ended";
}

// One started worker: its process and the reading end of its message pipe.
class WorkerProcess {
 public:
  WorkerProcess(pid_t pid, int message_fd, int control_fd, int report_fd)
      : pid_(pid),
        message_fd_(message_fd),
        control_fd_(control_fd),
        report_fd_(report_fd),
        // Where the system offers no process descriptor, the end of the messages alone tells.
        pid_fd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;
  ~WorkerProcess() {
    if (!reaped_) kill_and_reap();
    close(message_fd_);
    if (control_fd_ >= 0) close(control_fd_);
    if (pid_fd_ >= 0) close(pid_fd_);
    close(report_fd_);
  }

  pid_t pid() const { return pid_; }

  // The worker's check-end records (a check that crashed or exited names itself there), read
  // while it runs so that a long one never blocks the dying worker.
  int report_fd() const { return report_fd_; }
  const std::string& records() const { return records_; }
  // One read: true when bytes were kept, false when none came (none yet, or its end).
  bool read_last_report() {
    char chunk[4096];
    ssize_t n = 0;
    do {
      n = read(report_fd_, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      report_open_ = n < 0 && errno == EAGAIN;
      return false;
    }
    keep(std::string_view(chunk, static_cast<std::size_t>(n)));
    return true;
  }
  // The report pipe is still worth watching.
  bool report_open() const { return report_open_; }
  // Reads the rest once the worker has ended (a process it forked may hold the pipe: no wait).
  void drain_last_report() {
    fcntl(report_fd_, F_SETFL, O_NONBLOCK);
    while (read_last_report()) {
    }
  }

  // Readable once the process has ended; -1 when unavailable.
  int pid_fd() const { return pid_fd_; }

  int message_fd() const { return message_fd_; }

  // Lets a check that waits for its start to be reported run (runs without capture).
  void let_go() {
    if (control_fd_ >= 0) (void)write_all(control_fd_, std::string_view("g", 1));
  }

  // Asks the worker to report its running checks as interrupted by `signal`, then end.
  bool ask_to_stop(int signal) {
    if (reaped_) return false;
    sigval value{};
    value.sival_int = kStopRequest;
    return sigqueue(pid_, signal, value) == 0;
  }

  int kill_and_reap() {
    if (reaped_) return status_;
    kill(pid_, SIGKILL);
    return reap();
  }

  // The wait status once the process has ended on its own within `grace`; killed otherwise
  // (it closed its pipe but went on running), and then absent.
  std::optional<int> reap_within(std::chrono::milliseconds grace) {
    const Clock::time_point until = Clock::now() + grace;
    while (!reaped_) {
      int status = 0;
      pid_t ended = waitpid(pid_, &status, WNOHANG);
      if (ended == pid_ || (ended < 0 && errno != EINTR)) {
        reaped_ = true;
        status_ = status;
        return status;
      }
      const Clock::time_point now = Clock::now();
      if (now >= until) {
        kill_and_reap();
        return std::nullopt;
      }
      // A worker that has just said it is done is usually still ending: waking at its end
      // instead of at the next millisecond is most of a short run's tail.
      if (pid_fd_ >= 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        pollfd ended_fd{pid_fd_, POLLIN, 0};
        (void)poll(&ended_fd, 1, static_cast<int>(left.count()));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return status_;
  }

 private:
  int reap() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    status_ = status;
    return status;
  }

  pid_t pid_;
  int message_fd_;
  int control_fd_;
  int report_fd_;
  int pid_fd_;
  std::string records_;
  bool report_open_ = true;
  // A bounded amount is kept: it is a check's output, shown once.
  static constexpr std::size_t kMaxLastReport = std::size_t{64} << 20;

  void keep(std::string_view bytes) {
    if (records_.size() < kMaxLastReport) records_.append(bytes);
  }
  bool reaped_ = false;
  int status_ = 0;
};

// Starts this executable again as a worker and hands it its plan. The error text when no
// process could be started.
std::variant<std::unique_ptr<WorkerProcess>, std::string> start_worker(
    const std::vector<std::string>& args, const std::string& plan, bool keep_control) {
  // Plan (and go) to the worker, messages from it, and its last report when a check ends it.
  int pipes[3][2];
  for (int i = 0; i < 3; ++i) {
    if (pipe2(pipes[i], O_CLOEXEC) != 0) {
      std::string reason = IoError::os(errno).display();
      for (int j = 0; j < i; ++j) {
        close(pipes[j][0]);
        close(pipes[j][1]);
      }
      return reason;
    }
  }
  const int worker_ends[3] = {pipes[0][0], pipes[1][1], pipes[2][1]};

  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  std::string fallback_name = "worker";
  if (argv.empty()) argv.push_back(fallback_name.data());
  argv.push_back(nullptr);

  const std::string marker_prefix = std::string(kWorkerMarker) + "=";
  std::string marker = marker_prefix;
  for (int fd : worker_ends) marker += std::to_string(fd) + ",";
  marker += std::to_string(getpid());
  std::vector<char*> envp;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, marker_prefix.c_str(), marker_prefix.size()) != 0) {
      envp.push_back(*entry);
    }
  }
  envp.push_back(marker.data());
  envp.push_back(nullptr);

  // Duplicating a descriptor onto itself clears its close-on-exec flag in the child only.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : worker_ends) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  pid_t pid = 0;
  int error = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : worker_ends) close(fd);
  int control_fd = pipes[0][1];
  if (error != 0) {
    close(control_fd);
    close(pipes[1][0]);
    close(pipes[2][0]);
    return IoError::os(error).display();
  }
  // A worker that dies before reading its plan shows up as an early end of its messages.
  const std::uint64_t size = plan.size();
  (void)write_all(control_fd, std::string_view(reinterpret_cast<const char*>(&size), sizeof size));
  (void)write_all(control_fd, plan);
  if (!keep_control) {
    close(control_fd);
    control_fd = -1;
  }
  return std::make_unique<WorkerProcess>(pid, pipes[1][0], control_fd, pipes[2][0]);
}

struct Running {
  std::size_t id = 0;
  Clock::time_point start;
  CaseDescriptor descriptor;
};

// Runs a plan in a series of worker processes, turning their messages into the run's events.
class Supervisor {
 public:
  Supervisor(const RunOptions& options, const std::vector<TestCase>& cases,
             const std::vector<std::string>& args, std::optional<std::uint64_t> kill_after,
             const RunPlan& plan, std::size_t threads, const EventHandler& handle_event,
             HeldStdout& console)
      : options_(options),
        cases_(cases),
        args_(args),
        kill_after_(kill_after),
        plan_(plan),
        threads_(threads),
        reports_(options, handle_event, plan.positions.size()),
        console_(console),
        // A listener may print as it is told of a check: its lines and the report's stay in the
        // order they happen.
        hold_console_(listener_types().empty()) {
    std::vector<std::string_view> names;
    names.reserve(cases.size());
    for (const TestCase& test_case : cases) names.push_back(test_case.descriptor.name);
    fingerprint_ = registry_fingerprint(names);
  }

  ~Supervisor() {
    for (int fd : wake_pipe_) {
      if (fd >= 0) close(fd);
    }
  }

  IoResult run() {
    // The first SIGINT or SIGTERM wakes the wait for the worker: it is ended and the checks
    // running in it are reported as interrupted.
    if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
    InterruptWake wake(
        [](void* fd) noexcept {
          if (*static_cast<int*>(fd) >= 0) (void)!write(*static_cast<int*>(fd), "i", 1);
        },
        &wake_pipe_[1]);
    pending_.assign(plan_.check_ids.begin(), plan_.check_ids.end());
    benchmarks_ = plan_.benchmark_ids;
    while (!suspects_.empty() || !pending_.empty() || !benchmarks_.empty()) {
      // Checks that were running together when their worker died go through one at a time,
      // so that the one that kills its worker is known.
      const bool isolating = !suspects_.empty();
      Batch batch;
      batch.isolating = isolating;
      batch.threads = isolating ? 1 : threads_;
      std::deque<std::size_t>& source = isolating ? suspects_ : pending_;
      batch.checks.assign(source.begin(), source.end());
      source.clear();
      if (interrupt_signal() != 0) return {};
      if (!isolating) batch.benchmarks = std::exchange(benchmarks_, {});
      if (!isolating) explained_ = false;
      IoValue<bool> go_on = run_worker(batch);
      if (!go_on.ok()) return go_on.error();
      if (!go_on.value()) return {};
      // A death in company that no check repeats alone still fails the run.
      if (isolating && suspects_.empty() && !unexplained_.empty()) {
        if (!explained_) {
          (void)write_all(STDERR_FILENO, unexplained_);
          RUNNER_TRY(emit(RunFaultEvent{}));
          if (fault_stops_run(options_, true)) stop_starting();
        }
        unexplained_.clear();
        explained_ = false;
      }
    }
    return {};
  }

 private:
  struct Batch {
    bool isolating = false;
    std::size_t threads = 1;
    std::vector<std::size_t> checks;
    std::vector<std::size_t> benchmarks;
  };

  CaseDescriptor descriptor(std::size_t id) const {
    return prepare_descriptor(options_, plan_.original(cases_, id));
  }

  std::string encoded_plan(const Batch& batch) const {
    WorkerPlan plan;
    plan.fingerprint = fingerprint_;
    plan.threads = batch.threads;
    plan.backtrace_note_shown = note_shown_;
    plan.positions = plan_.positions;
    plan.check_ids = batch.checks;
    plan.benchmark_ids = batch.benchmarks;
    return encode_plan(plan);
  }

  IoResult emit(RunEvent event) { return reports_.emit(std::move(event)); }

  // Reports a check that did not finish in its worker; false when fail-fast stops the run.
  IoValue<bool> fail(std::size_t id, std::string message, std::optional<Clock::time_point> start,
                     std::string output = {}) {
    std::optional<Duration> exec_time;
    if (options_.time_limits && start) exec_time = Duration::from_chrono(Clock::now() - *start);
    return reports_.finished(FinishedTest{id, descriptor(id),
                                          TestOutcome::failed_with(std::move(message)), exec_time,
                                          std::move(output), {}});
  }

  // Nothing that has not started yet will start.
  void stop_starting() {
    std::erase_if(pending_, [this](std::size_t id) { return !reports_.announced(id); });
    std::erase_if(suspects_, [this](std::size_t id) { return !reports_.announced(id); });
    benchmarks_.clear();
  }

  // Puts the checks that must run again back in front of those still waiting, in start order.
  void requeue(const Batch& batch, const std::vector<std::size_t>& again,
               const std::vector<bool>& started) {
    std::deque<std::size_t>& target = batch.isolating ? suspects_ : pending_;
    std::deque<std::size_t> queue(again.begin(), again.end());
    for (std::size_t id : batch.checks) {
      if (!started[id]) queue.push_back(id);
    }
    queue.insert(queue.end(), target.begin(), target.end());
    target = std::move(queue);
    for (std::size_t id : batch.benchmarks) {
      if (!started[id]) benchmarks_.push_back(id);
    }
  }

  // When the worker is next to be stopped: the first running check to pass TEST_KILL_AFTER or
  // its own timeout (then named).
  struct Deadline {
    Clock::time_point at;
    std::optional<std::size_t> timed_out;
  };
  std::optional<Deadline> next_deadline(const std::vector<Running>& running) const {
    std::optional<Deadline> next;
    auto consider = [&next](Clock::time_point at, std::optional<std::size_t> id) {
      if (!next || at < next->at) next = Deadline{at, id};
    };
    for (const Running& r : running) {
      if (kill_after_) consider(wait_deadline(r.start, kill_time()), std::nullopt);
      if (r.descriptor.timeout) {
        consider(wait_deadline(r.start, timeout_wait(*r.descriptor.timeout)), r.id);
      }
    }
    return next;
  }

  // One worker's part of the run: the worker, its batch, and what it has told so far.
  struct WorkerState {
    WorkerState(WorkerProcess& worker, const Batch& batch, std::size_t positions)
        : worker(worker), batch(batch), expected(positions, false), started(positions, false) {
      for (std::size_t id : batch.checks) expected[id] = true;
      for (std::size_t id : batch.benchmarks) expected[id] = true;
    }
    WorkerProcess& worker;
    const Batch& batch;
    std::vector<bool> expected;
    std::vector<bool> started;
    std::vector<Running> running;  // in start order
    MessageReader reader;
    std::vector<char> chunk = std::vector<char>(65536);
    Clock::time_point stop_deadline;  // when an interrupted worker's grace ends
    std::chrono::microseconds pause = kBatchPause;
  };

  // Runs one worker over `batch` until it is done, dies or is killed. False when the run stops
  // (fail-fast).
  IoValue<bool> run_worker(const Batch& batch) {
    go_ = wait_for_go(options_, batch.threads);
    auto started_worker = start_worker(args_, encoded_plan(batch), go_);
    if (auto* reason = std::get_if<std::string>(&started_worker)) {
      return worker_lost(batch, {}, std::vector<bool>(plan_.positions.size(), false),
                         "could not start worker process: " + *reason, WorkerEnding{});
    }
    std::unique_ptr<WorkerProcess> worker = std::move(std::get<0>(started_worker));
    WorkerState s(*worker, batch, plan_.positions.size());
    stop_asked_ = false;
    after_all_failed_ = false;
    while (true) {
      // Messages already read come first.
      IoValue<std::optional<bool>> ended = take_messages(s);
      if (!ended.ok()) return ended.error();
      if (ended.value()) return *ended.value();
      if (interrupt_signal() != 0 && !in_stop_grace(s)) return interrupted(s);
      ended = wait_for_worker(s);
      if (!ended.ok()) return ended.error();
      if (ended.value()) return *ended.value();
    }
  }

  // The run was interrupted: the worker reports its running checks itself, with what they
  // printed so far. False once it cannot be asked or did not answer in time: it is then ended
  // and its checks are reported without it.
  bool in_stop_grace(WorkerState& s) {
    if (!stop_asked_) {
      stop_asked_ = s.worker.ask_to_stop(interrupt_signal());
      s.stop_deadline = Clock::now() + kStopGrace;
    }
    return stop_asked_ && Clock::now() < s.stop_deadline;
  }

  // Waits until the worker writes, ends or passes a limit, or an interrupt comes, and handles
  // what came. Absent while the worker goes on; otherwise what run_worker returns.
  IoValue<std::optional<bool>> wait_for_worker(WorkerState& s) {
    // A process the worker forked may hold its pipe open after it died: its end is watched
    // directly too.
    pollfd watched[4] = {{s.worker.message_fd(), POLLIN, 0},
                         {s.worker.report_open() ? s.worker.report_fd() : -1, POLLIN, 0},
                         {s.worker.pid_fd(), POLLIN, 0},
                         {stop_asked_ ? -1 : wake_pipe_[0], POLLIN, 0}};
    const int ready = poll(watched, 4, poll_timeout(s.running, s.stop_deadline));
    if (ready > 0 && watched[3].revents != 0) return std::optional<bool>();
    if (ready < 0 && errno != EINTR) return settle(worker_broken(s));
    if (ready > 0 && watched[1].revents != 0) {
      s.worker.read_last_report();
      return std::optional<bool>();
    }
    if (ready > 0 && watched[0].revents != 0) return read_messages(s);
    if (ready > 0 && watched[2].revents != 0) return settle(worker_ended(s));
    const std::optional<Deadline> deadline = next_deadline(s.running);
    if (!stop_asked_ && deadline && Clock::now() >= deadline->at) {
      return settle(time_is_up(s, *deadline));
    }
    return std::optional<bool>();
  }

  // Reads what the worker wrote to its message pipe; the end of the pipe is the worker's end.
  IoValue<std::optional<bool>> read_messages(WorkerState& s) {
    const ssize_t n = read(s.worker.message_fd(), s.chunk.data(), s.chunk.size());
    if (n < 0 && errno == EINTR) return std::optional<bool>();
    if (n <= 0) {
      if (stop_asked_) return settle(interrupted(s));
      std::optional<int> status = s.worker.reap_within(std::chrono::milliseconds(1000));
      return settle(worker_lost(s.batch, s.running, s.started,
                                status ? death_text(*status) : "process closed its pipe",
                                ending_of(s, status)));
    }
    s.reader.feed(std::string_view(s.chunk.data(), static_cast<std::size_t>(n)));
    // Reading in batches: waking for every record would cost the worker a wake-up of this
    // process per check. Nobody waits for a go meanwhile, and records are reported a few
    // milliseconds later at most. The pause grows while a busy worker keeps the batches
    // coming and is short again after a few records; a full read leaves more waiting.
    // What has arrived is handled first, so the worker's last messages wait for no pause.
    if (!go_ && static_cast<std::size_t>(n) < s.chunk.size()) {
      IoValue<std::optional<bool>> ended = take_messages(s);
      if (!ended.ok() || ended.value()) return ended;
      std::this_thread::sleep_for(s.pause);
      s.pause = static_cast<std::size_t>(n) < kBusyBatch ? kBatchPause
                                                         : std::min(s.pause * 2, kLongestPause);
    }
    return std::optional<bool>();
  }

  // The worker's process ended. Everything it wrote is in the pipe already; what is whole
  // still counts.
  IoValue<bool> worker_ended(WorkerState& s) {
    if (stop_asked_) return interrupted(s);
    const int status = s.worker.kill_and_reap();
    IoValue<std::optional<bool>> ended = take_last_messages(s);
    if (!ended.ok()) return ended.error();
    if (ended.value()) return *ended.value();
    return worker_lost(s.batch, s.running, s.started, death_text(status), ending_of(s, status));
  }

  // How long to wait for the worker: until an interrupted one's grace ends, or until the next
  // running check passes its limit; -1 for no limit.
  int poll_timeout(const std::vector<Running>& running, Clock::time_point stop_deadline) const {
    std::optional<Clock::time_point> until;
    if (stop_asked_) {
      until = stop_deadline;
    } else if (std::optional<Deadline> deadline = next_deadline(running)) {
      until = deadline->at;
    }
    if (!until) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*until - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count() + 1, 0, 60'000));
  }

  // A running check passed TEST_KILL_AFTER or its own timeout: the worker is ended.
  IoValue<bool> time_is_up(WorkerState& s, const Deadline& deadline) {
    s.worker.kill_and_reap();
    WorkerEnding ending = ending_of(s, std::nullopt);
    if (deadline.timed_out) {
      // Only the check past its own limit is to blame; the others run again.
      ending.timed_out = deadline.timed_out;
      return worker_lost(s.batch, s.running, s.started,
                         killed_at_timeout_message(*descriptor(*deadline.timed_out).timeout),
                         ending);
    }
    ending.killed_for_time = true;
    return worker_lost(s.batch, s.running, s.started,
                       "killed after " + std::to_string(*kill_after_) + " s", ending);
  }

  // The run was interrupted and the worker did not report its running checks itself: what it
  // already sent is reported as it ended, the worker is ended, and the checks still running in it
  // fail as interrupted, in the order they started, without their output.
  IoValue<bool> interrupted(WorkerState& s) {
    s.worker.kill_and_reap();
    IoValue<std::optional<bool>> ended = take_last_messages(s);
    if (!ended.ok()) return ended.error();
    if (ended.value()) return *ended.value();
    RUNNER_TRY(report_interrupted(s.running));
    return false;
  }

  // The checks still running fail as interrupted, in the order they started.
  IoResult report_interrupted(std::vector<Running>& running) {
    std::vector<RunningCheck> checks;
    for (Running& r : running) {
      checks.push_back({r.start, UnfinishedCheck{r.id, std::move(r.descriptor), {}, {}, {}}});
    }
    running.clear();
    return reports_.unfinished(std::move(checks), Clock::now(),
                               interrupted_message(interrupt_signal()));
  }

  // Handles every whole message read so far. Absent while the worker goes on; otherwise what
  // run_worker returns. The report lines of the lot go out together, in one write where they can.
  IoValue<std::optional<bool>> take_messages(WorkerState& s) {
    hold_console();
    IoValue<std::optional<bool>> answer = take_held_messages(s);
    IoResult released = console_.release();
    if (answer.ok() && !released.ok()) return released.error();
    return answer;
  }

  void hold_console() {
    if (hold_console_) console_.hold();
  }

  IoValue<std::optional<bool>> take_held_messages(WorkerState& s) {
    while (std::optional<WorkerMessage> message = s.reader.next()) {
      IoValue<std::optional<bool>> answer =
          std::visit([&](auto& m) { return take(s, m); }, *message);
      if (!answer.ok() || answer.value()) return answer;
    }
    if (s.reader.malformed()) return settle(worker_broken(s));
    return std::optional<bool>();
  }

  // Each message: absent while the worker goes on; otherwise what run_worker returns.
  IoValue<std::optional<bool>> take(WorkerState& s, const WorkerStarted& message) {
    const std::size_t id = message.id;
    if (id >= s.expected.size() || !s.expected[id] || s.started[id]) {
      return settle(worker_broken(s));
    }
    s.started[id] = true;
    s.running.push_back(Running{id, Clock::now(), descriptor(id)});
    RUNNER_TRY(reports_.started(s.running.back().descriptor, id));
    if (go_) {
      // The check may write to the console itself as soon as it has its go.
      RUNNER_TRY(console_.release());
      s.worker.let_go();
      hold_console();
    }
    return std::optional<bool>();
  }

  IoValue<std::optional<bool>> take(WorkerState& s, const WorkerTimedOut& message) {
    const std::size_t id = message.id;
    if (is_running(s.running, id)) RUNNER_TRY(reports_.timed_out(descriptor(id), id));
    return std::optional<bool>();
  }

  IoValue<std::optional<bool>> take(WorkerState& s, WorkerFinished& finished) {
    const std::size_t id = finished.id;
    auto entry = std::find_if(s.running.begin(), s.running.end(),
                              [id](const Running& r) { return r.id == id; });
    if (entry == s.running.end()) {
      return settle(worker_broken(s));
    }
    CaseDescriptor finished_descriptor = std::move(entry->descriptor);
    s.running.erase(entry);
    fruitless_deaths_ = 0;
    // The worker tells whether the note went out with this report (or straight to standard
    // error): a record lost with its worker takes its note along.
    if (finished.backtrace_note_shown && !note_shown_) {
      note_shown_ = true;
      mark_backtrace_note_used();
    }
    IoValue<bool> go_on = reports_.finished(
        FinishedTest{id, std::move(finished_descriptor), std::move(finished.outcome),
                     finished.exec_time, std::move(finished.captured_output),
                     std::move(finished.failed_attempts)});
    if (!go_on.ok()) return go_on.error();
    // Asked to stop, the worker reports every running check, each a failure.
    if (!go_on.value() && !stop_asked_) return settle(false);
    return std::optional<bool>();
  }

  // A run-wide before-all failed in the worker, which wrote its report and runs no check: the
  // run ends there with status 101, as it does in one process.
  IoValue<std::optional<bool>> take(WorkerState& s, const WorkerBeforeAllFailed& /*failed*/) {
    (void)console_.release();
    (void)s.worker.reap_within(std::chrono::milliseconds(5000));
    end_process(101);
  }

  // A run-wide after-all failed in the worker, which wrote its report: the run fails.
  IoValue<std::optional<bool>> take(WorkerState& /*s*/, const WorkerAfterAllFailed& /*failed*/) {
    after_all_failed_ = true;
    RUNNER_TRY(emit(RunFaultEvent{}));
    return std::optional<bool>();
  }

  // Done: every check of the batch has been reported, or the run was interrupted.
  IoValue<std::optional<bool>> take(WorkerState& s, const WorkerDone& /*done*/) {
    const std::optional<int> status = s.worker.reap_within(std::chrono::milliseconds(5000));
    if (interrupt_signal() != 0) {
      RUNNER_TRY(report_interrupted(s.running));
      return settle(false);
    }
    bool all_started = s.running.empty();
    for (std::size_t id : s.batch.checks) all_started = all_started && s.started[id];
    // Threads that outlived their checks may have failed, or ended the worker, meanwhile.
    WorkerEnding ending = ending_of(s, status);
    ending.done = true;
    ending.after_all_failed = after_all_failed_;
    // A fail-fast worker stops starting checks at a fault; the fault then tells why.
    if (!all_started && !fault_stops_run(options_, !recover(ending).faults.empty())) {
      return settle(worker_broken(s));
    }
    return settle(worker_lost(s.batch, s.running, s.started,
                              status ? death_text(*status) : "process did not end", ending));
  }

  // Reads what an ended worker left in its pipe and handles it like take_messages.
  IoValue<std::optional<bool>> take_last_messages(WorkerState& s) {
    fcntl(s.worker.message_fd(), F_SETFL, O_NONBLOCK);
    ssize_t n = 0;
    while ((n = read(s.worker.message_fd(), s.chunk.data(), s.chunk.size())) > 0) {
      s.reader.feed(std::string_view(s.chunk.data(), static_cast<std::size_t>(n)));
    }
    return take_messages(s);
  }

  // What run_worker returns, as the answer of take_messages.
  static IoValue<std::optional<bool>> settle(IoValue<bool> answer) {
    if (!answer.ok()) return answer.error();
    return std::optional<bool>(answer.value());
  }

  static bool is_running(const std::vector<Running>& running, std::size_t id) {
    return std::any_of(running.begin(), running.end(),
                       [id](const Running& r) { return r.id == id; });
  }

  // A limit past what the clock holds is the longest it holds: never reached.
  Clock::duration kill_time() const { return clock_wait(*kill_after_); }

  // What the supervisor knows of a worker that has ended, its records read to the end.
  static WorkerEnding ending_of(WorkerState& s, std::optional<int> status) {
    s.worker.drain_last_report();
    WorkerEnding ending;
    ending.pid = s.worker.pid();
    for (const Running& r : s.running) ending.running.push_back(r.id);
    ending.started = s.started;
    ending.status = status;
    ending.records = s.worker.records();
    return ending;
  }

  // The worker sent something it should not have: it is ended and treated as lost.
  IoValue<bool> worker_broken(WorkerState& s) {
    s.worker.kill_and_reap();
    return worker_lost(s.batch, s.running, s.started, "process sent an unreadable message",
                       ending_of(s, std::nullopt));
  }

  // Tells on standard error of a fault that no check's report can carry, and fails the run.
  IoResult report_fault(const RunFault& fault, const std::string& cause, const char* when) {
    std::string text;
    const std::string name = fault.check ? std::string(descriptor(*fault.check).name) : "";
    if (fault.record && fault.record->end.kind == CheckEndKind::late_failure) {
      text = fault.check ? "\nerror: test '" + name + "' " +
                               check_end_text(fault.record->end, fault.record->started_thread) +
                               "\n"
                         : "\nerror: a failure was reported outside any test\n";
    } else if (fault.record && fault.check) {
      text = (fault.record->output.empty() ? "\n" : "\n---- " + name + " stdout ----\n") +
             ended_check_output(name, *fault.record) + "note: " + cause +
             ", after the test had been reported\n";
    } else {
      text = "\nerror: the worker " + cause + " " + when + "\n";
    }
    (void)write_all(STDERR_FILENO, text);
    return emit(RunFaultEvent{});
  }

  // The worker ended (or was ended) before its batch was done, or after it with something to
  // tell: the recovery policy says which check is to blame and which run again.
  IoValue<bool> worker_lost(const Batch& batch, const std::vector<Running>& running,
                            const std::vector<bool>& started, const std::string& cause,
                            WorkerEnding ending) {
    // What follows may go to standard error, after the lines reported so far.
    RUNNER_TRY(console_.release());
    ending.isolating = batch.isolating;
    if (ending.started.empty()) ending.started = started;
    Recovery recovery = recover(ending);
    const std::string why =
        recovery.crashed_by ? "process crashed: " + signal_text(*recovery.crashed_by) : cause;
    for (const RunFault& fault : recovery.faults) {
      RUNNER_TRY(report_fault(fault, why,
                              ending.done ? "after its last test" : "while no test was running"));
    }
    const bool fault_stop = fault_stops_run(options_, !recovery.faults.empty());
    if (ending.done) return !fault_stop;
    // After a fault that stops the run, only the checks already started run again, to be reported.
    requeue(batch, recovery.again, started);
    if (fault_stop) stop_starting();
    if (!recovery.suspects.empty()) {
      suspects_.insert(suspects_.begin(), recovery.suspects.begin(), recovery.suspects.end());
      std::string names;
      for (std::size_t id : recovery.suspects) {
        names += (names.empty() ? "'" : ", '") + std::string(descriptor(id).name) + "'";
      }
      unexplained_ = "\nerror: the worker " + cause + " while tests " + names +
                     " were running; alone, none of them did\n";
      return true;
    }
    auto start_of = [&](std::size_t id) -> std::optional<Clock::time_point> {
      for (const Running& r : running) {
        if (r.id == id) return r.start;
      }
      return std::nullopt;
    };
    if (recovery.blamed) {
      explained_ = true;
      std::string output;
      if (recovery.record) output = ended_check_output(descriptor(*recovery.blamed).name,
                                                       *recovery.record);
      return fail(*recovery.blamed, why, start_of(*recovery.blamed), std::move(output));
    }
    for (std::size_t id : recovery.killed) {
      explained_ = true;
      IoValue<bool> go_on = fail(id, cause, start_of(id));
      if (!go_on.ok() || !go_on.value()) return go_on;
    }
    if (!recovery.between_checks) return true;
    if (++fruitless_deaths_ < kFruitlessDeathLimit) return true;
    std::vector<std::size_t> rest(suspects_.begin(), suspects_.end());
    rest.insert(rest.end(), pending_.begin(), pending_.end());
    rest.insert(rest.end(), benchmarks_.begin(), benchmarks_.end());
    suspects_.clear();
    pending_.clear();
    benchmarks_.clear();
    for (std::size_t id : rest) {
      IoValue<bool> go_on = fail(id, cause, std::nullopt);
      if (!go_on.ok() || !go_on.value()) return go_on;
    }
    return true;
  }

  static constexpr int kFruitlessDeathLimit = 3;
  static constexpr std::chrono::microseconds kBatchPause{500};
  static constexpr std::chrono::microseconds kLongestPause{4000};
  // Bytes of one read that tell of a busy worker: a handful of checks' records.
  static constexpr std::size_t kBusyBatch = 512;
  // How long an interrupted worker has to report its running checks.
  static constexpr std::chrono::seconds kStopGrace{3};

  const RunOptions& options_;
  const std::vector<TestCase>& cases_;
  const std::vector<std::string>& args_;
  const std::optional<std::uint64_t> kill_after_;
  const RunPlan& plan_;
  const std::size_t threads_;
  CheckReports reports_;
  HeldStdout& console_;
  const bool hold_console_;
  std::uint64_t fingerprint_ = 0;

  std::deque<std::size_t> pending_;
  std::deque<std::size_t> suspects_;
  std::vector<std::size_t> benchmarks_;
  // Once per process, like a run in one process: a later round (TEST_REPEAT) has it shown.
  bool note_shown_ = backtrace_note_used();
  int fruitless_deaths_ = 0;
  // A worker died (or hung) with several checks running: told as a fault unless one of them,
  // run again alone, is found to cause it.
  std::string unexplained_;
  bool explained_ = false;
  bool go_ = false;  // the current worker waits for a go at each start
  bool stop_asked_ = false;  // the current worker was asked to report its checks as interrupted
  bool after_all_failed_ = false;  // the current worker said a run-wide after-all failed
  int wake_pipe_[2] = {-1, -1};
};

}  // namespace

IoValue<bool> run_supervised(const RunOptions& options, const std::vector<TestCase>& cases,
                             const std::vector<std::string>& args,
                             std::optional<OutputFile> xml_file) {
  if (options.kill_after.stop) panic(*options.kill_after.stop);
  const std::optional<std::uint64_t> kill_after = options.kill_after.value;
  auto console = std::make_shared<HeldStdout>();
  return run_console(
      options, cases,
      [&](const RunPlan& plan, std::size_t threads, const EventHandler& handler) {
        Supervisor supervisor(options, cases, args, kill_after, plan, threads, handler, *console);
        return supervisor.run();
      },
      std::move(xml_file), console);
}

RUNNER_END_NAMESPACE
