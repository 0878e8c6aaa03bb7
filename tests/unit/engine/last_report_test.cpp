#include "engine/fatal/last_report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>


namespace runner {
namespace {

std::string read_all(int fd) {
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = read(fd, chunk, sizeof(chunk))) > 0;) text.append(chunk, n);
  return text;
}

// The report goes where it is sent (a supervising process reads it from a pipe): the captured
// output first, completed to a whole line, then the line naming the check.
TEST(LastReport, WritesTheCapturedOutputThenNamesTheCheckOnTheChosenDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The report keeps the buffer locked for good, as the process is ending: never destroyed.
  static CaptureHandle kept = std::make_shared<CaptureBuffer>();
  static CaptureHandle empty = std::make_shared<CaptureBuffer>();
  kept->append("a line\npartial");
  set_last_report_fd(ends[1]);
  CheckContext own_thread("own_thread", kept, "", 0, 0);
  CheckContext started_thread("started_thread", nullptr, "", 0, 0);
  CheckContext nothing_printed("nothing_printed", empty, "", 0, 0);
  {
    BodyThreadMark body(own_thread);
    write_last_report(own_thread, AbruptEnd{CheckEndKind::crash, SIGBUS});
  }
  // This thread runs no body of started_thread's check.
  write_last_report(started_thread, AbruptEnd{CheckEndKind::exit, 3});
  {
    BodyThreadMark body(nothing_printed);
    write_last_report(nothing_printed, AbruptEnd{CheckEndKind::quick_exit, 0});
  }
  set_last_report_fd(STDERR_FILENO);
  close(ends[1]);
  EXPECT_EQ(read_all(ends[0]),
            "\n---- own_thread stdout ----\na line\npartial\n"
            "\nfatal error: test 'own_thread' crashed: SIGBUS (bus error)\n"
            "\nfatal error: test 'started_thread' called exit(3) on a thread it started\n"
            "\nfatal error: test 'nothing_printed' called quick_exit(0)\n");
  close(ends[0]);
}

}  // namespace
}  // namespace runner
