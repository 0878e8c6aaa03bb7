/*
 * Tests how the supervisor reads the check-end records a worker writes, and how it decides what to
 * do when the worker ends. Records built by record() and crash_of() are encoded, concatenated and
 * read back, including torn or altered bytes. ended_check_output() turns a record into the check's
 * final output. recover() takes a WorkerEnding holding the raw record bytes, the running and
 * started checks, the wait status and flags. It returns a Recovery with the blamed check, checks
 * to run again, suspects, checks killed for time and run faults.
 */
#include "engine/supervise/recovery_policy.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

namespace runner {
namespace {

// Wait statuses as the system encodes them.
constexpr int kSegv = SIGSEGV;
constexpr int kAbrt = SIGABRT;
constexpr int kKill = SIGKILL;
constexpr int kExit0 = 0;
// A death by signal leaves the signal number in the low bits, and a normal exit puts its code in
// the second byte, so kExit3 is 3 << 8 = 768 and kExit101 is 25856.
constexpr int kExit3 = 3 << 8;
constexpr int kExit101 = 101 << 8;
// The pid the tables give the worker. A record carrying kWorker + 1 stands for a forked helper,
// and recover() passes over it in the cases below.
constexpr pid_t kWorker = 4242;

using Ids = std::vector<std::size_t>;

// Builds an unencoded record: kind and code go into end, started_thread is set only for a late
// failure, and pid and output default to the worker's pid and one line of text.
CheckEndRecord record(std::optional<std::size_t> check, CheckEndKind kind, int code,
                      pid_t pid = kWorker, std::string output = "printed\n") {
  CheckEndRecord r;
  r.check = check;
  r.end = AbruptEnd{kind, code};
  r.started_thread = kind == CheckEndKind::late_failure;
  r.pid = pid;
  r.output = std::move(output);
  return r;
}

// An encoded crash record from the worker, with the signal number as the end's code.
std::string crash_of(std::size_t check, int signal) {
  return encode_check_end_record(record(check, CheckEndKind::crash, signal));
}

TEST(CheckEndRecord, ReadsBackWhatWasWrittenAndStopsAtATornOne) {
  const std::string one = crash_of(1, SIGSEGV);
  const std::string two =
      encode_check_end_record(record(std::nullopt, CheckEndKind::late_failure, 0, 7, ""));
  // Starts true so the check below shows that the reader cleared it on a complete read.
  bool torn = true;
  std::vector<CheckEndRecord> both = read_check_end_records(one + two, &torn);
  EXPECT_FALSE(torn);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].check, std::optional<std::size_t>(1));
  EXPECT_EQ(both[0].end.kind, CheckEndKind::crash);
  EXPECT_EQ(both[0].end.code, SIGSEGV);
  EXPECT_EQ(both[0].pid, kWorker);
  EXPECT_EQ(both[0].output, "printed\n");
  EXPECT_EQ(both[1].check, std::nullopt);
  EXPECT_TRUE(both[1].started_thread);
  // Cut anywhere, or with a byte changed, the last record is not read.
  for (std::size_t cut = 1; cut < two.size(); ++cut) {
    // Every cut of the second record, from one byte up to all but its last, leaves just the first
    // record and sets torn.
    EXPECT_EQ(read_check_end_records(one + two.substr(0, cut), &torn).size(), 1u) << cut;
    EXPECT_TRUE(torn);
  }
  for (std::size_t at = 0; at < one.size(); ++at) {
    std::string changed = one;
    if (at >= 48 && at < 48 + 8) continue;  // the output's bytes are the check's own
    // Flipping bit 0x20 of any byte outside the output makes the single record unreadable, so
    // nothing comes back rather than a wrong record.
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_TRUE(read_check_end_records(changed).empty()) << at;
  }
  // Plain text, such as a fatal-error line written without a record, yields no records.
  EXPECT_TRUE(read_check_end_records("fatal error: test 'a' crashed: SIGSEGV\n").empty());
}

// A crash's record carries the lines that say where it happened, after the output.
TEST(CheckEndRecord, KeepsTheCrashSiteApartFromTheOutput) {
  CheckEndRecord crash = record(3, CheckEndKind::crash, SIGFPE);
  // The 20-byte site is kept in its own field, not merged into output.
  crash.site = "  at f.cpp:4 in f()\n";
  const std::string bytes = encode_check_end_record(crash) + crash_of(1, SIGSEGV);
  bool torn = true;
  std::vector<CheckEndRecord> read = read_check_end_records(bytes, &torn);
  EXPECT_FALSE(torn);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].output, "printed\n");
  EXPECT_EQ(read[0].site, "  at f.cpp:4 in f()\n");
  EXPECT_EQ(read[1].site, "");
  // A site that claims more bytes than follow makes the record torn.
  EXPECT_EQ(read_check_end_records(bytes.substr(0, bytes.size() - crash_of(1, SIGSEGV).size() - 9),
                                   &torn)
                .size(),
            0u);
  // The cut removes the whole second record and 9 of the site's 20 bytes, so the first record
  // claims more than remains and none is returned.
  EXPECT_TRUE(torn);
  // Output already ending in a newline gets one blank line, then the fatal line naming the check
  // and the signal with its meaning, then the site lines unchanged.
  EXPECT_EQ(ended_check_output("c", read[0]),
            "printed\n\nfatal error: test 'c' crashed: SIGFPE (arithmetic exception)\n"
            "  at f.cpp:4 in f()\n");
}

// What the worker wrote and how it ended, against what the supervisor does about it.
TEST(RecoveryPolicy, RecordsCountOnlyWhenTheyAgreeWithTheWorkersEnd) {
  // Each row feeds recover() one ending. blamed is the check held responsible, again lists checks
  // to run once more, suspects lists checks rerun because none can be named, killed lists checks
  // stopped for time, and faults lists run faults by the check they name.
  struct Case {
    const char* label;
    std::string records;
    Ids running;
    std::optional<int> status;
    bool done;
    bool killed_for_time;
    bool isolating;
    std::optional<std::size_t> blamed;
    Ids again;
    Ids suspects;
    Ids killed;
    std::vector<std::optional<std::size_t>> faults;  // the check each fault names
  };
  const std::string segv_1 = crash_of(1, SIGSEGV);
  const std::string exit_1 = encode_check_end_record(record(1, CheckEndKind::exit, 0));
  const std::string overflow_2 =
      encode_check_end_record(record(2, CheckEndKind::stack_overflow, 0));
  const std::string late_0 = encode_check_end_record(record(0, CheckEndKind::late_failure, 0));
  const std::string helper_exit_1 =
      encode_check_end_record(record(1, CheckEndKind::exit, 0, kWorker + 1));
  // A record counts only when its pid is the worker's, its check was started and its kind matches
  // the status: a crash with the same signal, an exit with 101, a stack overflow with an abort. A
  // matching record for a check no longer running gives a fault naming it and reruns the rest.
  // Without a usable record, a single running check is blamed, several become suspects, and none
  // gives a fault naming no check.
  const std::vector<Case> cases = {
      {"valid crash record blames its check", segv_1, {1, 2}, kSegv, false, false, false, 1, {2},
       {}, {}, {}},
      {"crash record against another signal", segv_1, {1, 2}, kAbrt, false, false, false, {},
       {}, {1, 2}, {}, {}},
      {"crash record against an exit status", segv_1, {1}, kExit3, false, false, false, 1, {}, {},
       {}, {}},
      {"torn crash record", segv_1.substr(0, segv_1.size() - 1), {1, 2}, kSegv, false, false,
       false, {}, {}, {1, 2}, {}, {}},
      {"exit record agrees with status 101", exit_1, {1, 2}, kExit101, false, false, false, 1,
       {2}, {}, {}, {}},
      {"exit record against a crash", exit_1, {1, 2}, kSegv, false, false, false, {}, {}, {1, 2},
       {}, {}},
      {"overflow record agrees with an abort", overflow_2, {1, 2}, kAbrt, false, false, false, 2,
       {1}, {}, {}, {}},
      {"record of a forked helper", helper_exit_1, {1, 2}, kExit3, false, false, false, {}, {},
       {1, 2}, {}, {}},
      {"forked helper's record before the worker's", helper_exit_1 + segv_1, {1, 2}, kSegv, false,
       false, false, 1, {2}, {}, {}, {}},
      {"record of a check already reported", segv_1, {2, 3}, kSegv, false, false, false, {},
       {2, 3}, {}, {}, {1}},
      {"record of a check already reported, nothing running", segv_1, {}, kSegv, false, false,
       false, {}, {}, {}, {}, {1}},
      {"record of a check not started", crash_of(5, SIGSEGV), {1, 2}, kSegv, false, false, false,
       {}, {}, {1, 2}, {}, {}},
      {"no record, one running", "", {2}, kExit3, false, false, false, 2, {}, {}, {}, {}},
      {"no record, several running", "", {1, 2}, kSegv, false, false, false, {}, {}, {1, 2}, {},
       {}},
      {"no record, several running alone", "", {2}, kSegv, false, false, true, 2, {}, {}, {}, {}},
      {"no record, nothing running", "", {}, kSegv, false, false, false, {}, {}, {}, {},
       {std::nullopt}},
      {"ended by this process, nothing told", "", {}, std::nullopt, false, false, false, {}, {},
       {}, {}, {std::nullopt}},
      {"killed for time, one running", "", {1}, std::nullopt, false, true, false, {}, {}, {}, {1},
       {}},
      {"killed for time, several running", "", {1, 2}, std::nullopt, false, true, false, {}, {},
       {1, 2}, {}, {}},
      {"killed for time, alone", "", {2}, std::nullopt, false, true, true, {}, {}, {}, {2}, {}},
      {"killed for time beside a crash record", segv_1, {1, 2}, kKill, false, true, false, {}, {},
       {1, 2}, {}, {}},
      {"done and status 0", "", {}, kExit0, true, false, false, {}, {}, {}, {}, {}},
      {"done, then a late failure", late_0, {}, kExit101, true, false, false, {}, {}, {}, {},
       {0}},
      {"done, then status 101 without a record", "", {}, kExit101, true, false, false, {}, {}, {},
       {}, {std::nullopt}},
      {"done, then a thread crashed", segv_1, {}, kSegv, true, false, false, {}, {}, {}, {}, {1}},
      {"late failure, then a crash of a running check", late_0 + segv_1, {1}, kSegv, false, false,
       false, 1, {}, {}, {}, {0}},
  };
  // When killed for time, one running check goes to killed and several become suspects, even
  // beside a crash record. After done, status 0 gives nothing, and any other end gives a fault
  // naming the record's check or none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WorkerEnding ending;
    ending.pid = kWorker;
    ending.running = c.running;
    // Checks 0 to 3 count as started and 4 and 5 do not, so the record naming check 5 is ignored.
    ending.started = {true, true, true, true, false, false};
    ending.status = c.status;
    ending.done = c.done;
    ending.killed_for_time = c.killed_for_time;
    ending.isolating = c.isolating;
    ending.records = c.records;
    const Recovery recovery = recover(ending);
    EXPECT_EQ(recovery.blamed, c.blamed);
    // A record given with the blame is the blamed check's own.
    if (recovery.record) {
      EXPECT_EQ(recovery.record->check, recovery.blamed);
    }
    EXPECT_EQ(recovery.again, c.again);
    EXPECT_EQ(recovery.suspects, c.suspects);
    EXPECT_EQ(recovery.killed, c.killed);
    std::vector<std::optional<std::size_t>> faults;
    // Only the check each fault names is compared; nullopt stands for a fault tied to no check.
    for (const RunFault& fault : recovery.faults) faults.push_back(fault.check);
    EXPECT_EQ(faults, c.faults);
  }
}

// A worker that said its after-all failed ends with 101 for that reason: told already, not a
// fault of its own. Any other end still is.
TEST(RecoveryPolicy, AFailedAfterAllExplainsStatus101Only) {
  struct Case {
    const char* label;
    std::string records;
    std::optional<int> status;
    std::vector<std::optional<std::size_t>> faults;
  };
  // With the after-all failure reported, status 101 adds no fault, while exit 3 or a crash still
  // gives one naming no check. A late-failure record gives a single fault naming its check 0 and
  // nothing more for the 101.
  const Case cases[] = {
      {"status 101", "", kExit101, {}},
      {"status 3", "", kExit3, {std::nullopt}},
      {"a crash after its work", "", kSegv, {std::nullopt}},
      {"a late failure as well",
       encode_check_end_record(record(0, CheckEndKind::late_failure, 0)),
       kExit101,
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WorkerEnding ending;
    ending.pid = kWorker;
    ending.started = {true, true};
    ending.status = c.status;
    ending.done = true;
    ending.after_all_failed = true;
    ending.records = c.records;
    std::vector<std::optional<std::size_t>> faults;
    for (const RunFault& fault : recover(ending).faults) faults.push_back(fault.check);
    EXPECT_EQ(faults, c.faults);
  }
}

// A check stopped at its own timeout is blamed alone, whoever ran beside it and even when its
// checks were already run one at a time.
TEST(RecoveryPolicy, ACheckPastItsOwnTimeoutIsBlamedAlone) {
  struct Case {
    Ids running;
    std::size_t timed_out;
    bool isolating;
    std::optional<std::size_t> blamed;
    Ids again;
    Ids suspects;
  };
  // Check 2 ran past its own limit, so it is blamed and checks 1 and 3 run again. Run alone it is
  // still blamed. Once it has left running, the rest become suspects.
  const Case cases[] = {
      {{1, 2, 3}, 2, false, 2, {1, 3}, {}},
      {{2}, 2, true, 2, {}, {}},
      // Not running any more: nothing names the cause, as without a timeout.
      {{1, 3}, 2, false, std::nullopt, {}, {1, 3}},
  };
  for (const Case& c : cases) {
    WorkerEnding ending;
    ending.pid = kWorker;
    ending.running = c.running;
    ending.started = {true, true, true, true, false, false};
    ending.timed_out = c.timed_out;
    ending.isolating = c.isolating;
    const Recovery recovery = recover(ending);
    EXPECT_EQ(recovery.blamed, c.blamed);
    EXPECT_EQ(recovery.again, c.again);
    EXPECT_EQ(recovery.suspects, c.suspects);
    EXPECT_TRUE(recovery.faults.empty());
  }
}

TEST(RecoveryPolicy, AnEndedChecksOutputEndsWithTheLineThatSaysHow) {
  // Output without a trailing newline gets one added before the blank line. An exit on a started
  // thread with empty output gives the fatal line alone, naming the exit code.
  EXPECT_EQ(ended_check_output("d", record(1, CheckEndKind::crash, SIGSEGV, kWorker, "partial")),
            "partial\n\nfatal error: test 'd' crashed: SIGSEGV (invalid memory reference)\n");
  CheckEndRecord on_thread = record(1, CheckEndKind::exit, 3, kWorker, "");
  on_thread.started_thread = true;
  EXPECT_EQ(ended_check_output("d", on_thread),
            "fatal error: test 'd' called exit(3) on a thread it started\n");
}

}  // namespace
}  // namespace runner
