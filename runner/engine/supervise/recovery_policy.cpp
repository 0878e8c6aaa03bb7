#include "engine/supervise/recovery_policy.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>

RUNNER_BEGIN_NAMESPACE
namespace {

// A check that crashed re-raises its signal; one that ran out of stack or could not catch a
// panic aborts; one that called
// exit ends the process with 101. Anything else means another thread ended it first.
// A crash told before this process ended the worker for its time: it was busy dying.
bool agrees(const AbruptEnd& end, std::optional<int> status, bool killed_for_time) {
  if (!status) {
    return killed_for_time &&
           (end.kind == CheckEndKind::crash || end.kind == CheckEndKind::stack_overflow);
  }
  switch (end.kind) {
    case CheckEndKind::crash:
      return WIFSIGNALED(*status) && WTERMSIG(*status) == end.code;
    case CheckEndKind::stack_overflow:
    case CheckEndKind::uncaught_panic:
      return WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT;
    case CheckEndKind::exit:
    case CheckEndKind::quick_exit:
      return WIFEXITED(*status) && WEXITSTATUS(*status) == 101;
    case CheckEndKind::late_failure:
    case CheckEndKind::crash_site:
      return true;
    case CheckEndKind::sanitizer_report:
      // Its exit code, or an abort where the sanitizer is told to abort.
      return (WIFEXITED(*status) && WEXITSTATUS(*status) != 0) ||
             (WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT);
  }
  return false;
}

bool contains(const std::vector<std::size_t>& ids, std::size_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::vector<CheckEndRecord> trusted_records(const WorkerEnding& ending) {
  std::vector<CheckEndRecord> trusted;
  bool ending_seen = false;
  for (CheckEndRecord& record : read_check_end_records(ending.records)) {
    // A process the check forked inherits the pipe; only the worker speaks for itself.
    if (record.pid != ending.pid) continue;
    if (record.check && (*record.check >= ending.started.size() || !ending.started[*record.check])) {
      continue;
    }
    if (record.end.kind == CheckEndKind::crash_site) {
      // Belongs to the crash just before it.
      if (!trusted.empty() && trusted.back().check == record.check &&
          (trusted.back().end.kind == CheckEndKind::crash ||
           trusted.back().end.kind == CheckEndKind::stack_overflow)) {
        trusted.back().site = std::move(record.site);
      }
      continue;
    }
    if (record.end.kind != CheckEndKind::late_failure) {
      // Only one thread may end the process; what it says must match how the process ended.
      if (ending_seen || !agrees(record.end, ending.status, ending.killed_for_time)) continue;
      ending_seen = true;
    }
    trusted.push_back(std::move(record));
  }
  return trusted;
}

Recovery recover(const WorkerEnding& ending) {
  Recovery recovery;
  std::optional<CheckEndRecord> ended_by;
  for (CheckEndRecord& record : trusted_records(ending)) {
    if (record.end.kind == CheckEndKind::late_failure) {
      recovery.faults.push_back(RunFault{record.check, std::move(record)});
    } else {
      ended_by = std::move(record);
    }
  }
  if (ended_by && !ending.status) {
    recovery.crashed_by = ended_by->end.kind == CheckEndKind::crash ? ended_by->end.code : SIGABRT;
  }
  if (ending.done) {
    // Ended after its work: any other end than status 0 fails the run, unless a late failure
    // or a failed after-all told of it already (the worker then ends with 101).
    if (ended_by) {
      recovery.faults.push_back(RunFault{ended_by->check, std::move(ended_by)});
    } else if (recovery.faults.empty() && ending.status && *ending.status != 0 &&
               !(ending.after_all_failed && WIFEXITED(*ending.status) &&
                 WEXITSTATUS(*ending.status) == 101)) {
      recovery.faults.push_back(RunFault{});
    }
    return recovery;
  }
  if (ended_by && ended_by->check && contains(ending.running, *ended_by->check)) {
    recovery.blamed = ended_by->check;
    for (std::size_t id : ending.running) {
      if (id != *recovery.blamed) recovery.again.push_back(id);
    }
    recovery.record = std::move(ended_by);
    return recovery;
  }
  if (ended_by) {
    // A thread of a check already reported ended the worker: its running checks are innocent.
    recovery.faults.push_back(RunFault{ended_by->check, std::move(ended_by)});
    recovery.again = ending.running;
    return recovery;
  }
  if (ending.timed_out && contains(ending.running, *ending.timed_out)) {
    // Its own limit names the check: the others were only beside it.
    recovery.blamed = ending.timed_out;
    for (std::size_t id : ending.running) {
      if (id != *recovery.blamed) recovery.again.push_back(id);
    }
    return recovery;
  }
  if (ending.running.size() > 1 && !ending.isolating) {
    // Which one ended (or stopped) it cannot be told: each runs again alone.
    recovery.suspects = ending.running;
    return recovery;
  }
  if (ending.killed_for_time) {
    recovery.killed = ending.running;
    return recovery;
  }
  if (ending.running.size() == 1) {
    recovery.blamed = ending.running.front();
    return recovery;
  }
  recovery.faults.push_back(RunFault{});
  recovery.between_checks = true;
  return recovery;
}

std::string ended_check_output(std::string_view name, const CheckEndRecord& record) {
  std::string output = record.output;
  if (!output.empty()) {
    if (output.back() != '\n') output += '\n';
    output += '\n';
  }
  output += "fatal error: test '" + std::string(name) + "' " +
            check_end_text(record.end, record.started_thread) + "\n" + record.site;
  return output;
}

RUNNER_END_NAMESPACE
