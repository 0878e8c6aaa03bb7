#pragma once

#include <string_view>

#include "engine/context/check_context.h"
#include "engine/fatal/check_end.h"
#include "engine/fatal/fault_site.h"

RUNNER_BEGIN_NAMESPACE

// The descriptor that reports of a check ending the process (a crash, an exit) go to: standard
// error unless set otherwise, for example to a pipe that a supervising process reads.
void set_last_report_fd(int fd);
int last_report_fd();

// Gives the calling thread the right to write the process's last report. False when this
// thread has it already (a second fault while reporting); a thread that comes second waits
// for the first to end the process. Safe in a signal handler.
bool claim_last_report();

// Writes what `check` captured so far under "---- {name} stdout ----", then
// "fatal error: test '{name}' {how it ended}\n" (see describe_check_end); the calling thread
// tells whether it was the check's own. Where check-end records are on (a supervisor reads
// them), a record goes there instead. Safe in a signal handler.
void write_last_report(const CheckContext& check, AbruptEnd end);

// The last report of a check whose thread received a fatal signal: what write_last_report writes,
// then the lines that say where the fault happened (with check-end records on, a record of the
// crash, then one of where it happened). Safe in a signal handler; only for the thread that claimed the last report.
void write_crash_report(const CheckContext& check, AbruptEnd end, const FaultSite& site);

// The lines that say where the fault happened, to `fd`. Looking that up reads debug information
// in a dying process: should it fault too, or hang, the process still dies of the first signal
// (see end_nested_fault). Safe in a signal handler; only for the owner of the last report.
void write_fault_site(int fd, const FaultSite& site);

// True on the thread that is looking up where a fault happened: a fatal signal's handler that
// finds it so calls end_nested_fault, which ends the process with the signal that started the
// report (its first lines, or its record, are written by then). Safe in a signal handler.
bool faulted_while_reporting();
[[noreturn]] void end_nested_fault();

// Called on a thread whose check crashed the process, after its last report and before the
// process dies: lets the run write what it already knows. Set by the run; must be safe in a
// signal handler.
using CrashNotice = void (*)(int signal, const CheckContext& check);
void set_crash_notice(CrashNotice notice);
void notice_crash(int signal, const CheckContext& check);

// The same for a check that ends the process through exit or quick_exit (`end`), called after
// its last report and before the process ends.
using ExitNotice = void (*)(AbruptEnd end, const CheckContext& check);
void set_exit_notice(ExitNotice notice);
void notice_exit(AbruptEnd end, const CheckContext& check);

RUNNER_END_NAMESPACE
