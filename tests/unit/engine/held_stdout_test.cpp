#include "engine/supervise/held_stdout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace runner {
namespace {

// The read end of a pipe, read without waiting: each read shows one write that reached it.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int write_end() const { return fds_[1]; }
  // Everything that has arrived so far.
  std::string arrived() {
    std::string bytes;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = read(fds_[0], chunk, sizeof chunk)) > 0)
      bytes.append(chunk, static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(HeldStdout, HeldLinesArriveTogetherAtReleaseAndOthersAtOnce) {
  Pipe pipe;
  HeldStdout sink(pipe.write_end());
  ASSERT_TRUE(sink.write("before ").ok());
  ASSERT_TRUE(sink.flush().ok());
  EXPECT_EQ(pipe.arrived(), "before ");

  sink.hold();
  for (const char* piece : {"test a ... ", "ok", "\n", "test b ... "}) {
    ASSERT_TRUE(sink.write(piece).ok());
    ASSERT_TRUE(sink.flush().ok());
  }
  EXPECT_EQ(pipe.arrived(), "");
  ASSERT_TRUE(sink.release().ok());
  EXPECT_EQ(pipe.arrived(), "test a ... ok\ntest b ... ");

  ASSERT_TRUE(sink.write("after").ok());
  EXPECT_EQ(pipe.arrived(), "after");
  ASSERT_TRUE(sink.release().ok());
  EXPECT_EQ(pipe.arrived(), "");
}

TEST(HeldStdout, AHeldBatchPastItsBoundGoesOutEarlyInOrder) {
  Pipe pipe;
  HeldStdout sink(pipe.write_end());
  const std::string first(40 << 10, 'a');
  const std::string second(40 << 10, 'b');
  sink.hold();
  ASSERT_TRUE(sink.write(first).ok());
  EXPECT_EQ(pipe.arrived(), "");
  // The two together pass the bound: what was held goes out, the new bytes are held.
  ASSERT_TRUE(sink.write(second).ok());
  EXPECT_EQ(pipe.arrived(), first);
  ASSERT_TRUE(sink.release().ok());
  EXPECT_EQ(pipe.arrived(), second);
}

TEST(HeldStdout, AFailedWriteIsToldAtRelease) {
  const int read_only = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  HeldStdout sink(read_only);
  sink.hold();
  EXPECT_TRUE(sink.write("lost").ok());
  EXPECT_FALSE(sink.release().ok());
  close(read_only);
}

}  // namespace
}  // namespace runner
