#include "engine/run/interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "engine/check/completion_channel.h"
#include "engine/run/scheduler.h"
#include "fake_launcher.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing::check_named;
using testing::describe;
using testing::FakeLauncher;
using testing::Script;

// The handler for the length of one test: a failed assertion must not leave it installed.
struct HandlerInstalled {
  HandlerInstalled() { install_interrupt_handler(); }
  ~HandlerInstalled() { remove_interrupt_handler(); }
};

// Each case runs in a child process of its own (started afresh, so that it may start threads):
// the signals would otherwise reach the test program itself.
class InterruptHandler : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The wake runs inside the handler, so after raise() it has been called on this thread.
std::atomic<int> wake_calls{0};
void count_wake(void* calls) noexcept { static_cast<std::atomic<int>*>(calls)->fetch_add(1); }

TEST_F(InterruptHandler, FirstSignalIsRecordedAndWakesTheWaiterSecondEndsTheProcess) {
  EXPECT_EXIT(
      {
        install_interrupt_handler();
        InterruptWake wake(count_wake, &wake_calls);
        if (wake_calls != 0) _exit(1);
        raise(SIGTERM);
        if (interrupt_signal() != SIGTERM) _exit(2);
        if (wake_calls != 1) _exit(3);
        // A different signal second still counts as the second.
        raise(SIGINT);
        _exit(4);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(InterruptHandler, WakeMadeAfterTheSignalIsCalledAtOnceAndAGoneWakeIsNot) {
  EXPECT_EXIT(
      {
        install_interrupt_handler();
        { InterruptWake gone(count_wake, &wake_calls); }
        raise(SIGINT);
        if (wake_calls != 0) _exit(1);
        InterruptWake wake(count_wake, &wake_calls);
        _exit(wake_calls == 1 && interrupt_signal() == SIGINT ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// A signal sent to the process may run the handler on any thread: the wake still ends a wait
// on the completion channel in another.
TEST_F(InterruptHandler, SignalOnAnotherThreadEndsTheChannelsWait) {
  EXPECT_EXIT(
      {
        install_interrupt_handler();
        CompletionChannel channel;
        InterruptWake wake(
            [](void* c) noexcept { static_cast<CompletionChannel*>(c)->interrupt(); }, &channel);
        sigset_t interrupts;
        sigemptyset(&interrupts);
        sigaddset(&interrupts, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);  // so another thread takes it
        std::thread sender([] {
          sigset_t unblock;
          sigemptyset(&unblock);
          sigaddset(&unblock, SIGTERM);
          pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
          std::this_thread::sleep_for(50ms);
          kill(getpid(), SIGTERM);
        });
        const bool woken = !channel.receive_unless_interrupted().has_value();
        sender.join();
        _exit(woken && interrupt_signal() == SIGTERM ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(InterruptHandler, IgnoredSignalsStayIgnoredAndRemovalRestoresTheDefault) {
  EXPECT_EXIT(
      {
        signal(SIGINT, SIG_IGN);
        install_interrupt_handler();
        raise(SIGINT);
        if (interrupt_signal() != 0) _exit(1);
        raise(SIGTERM);
        if (interrupt_signal() != SIGTERM) _exit(2);
        remove_interrupt_handler();
        if (interrupt_signal() != 0) _exit(3);
        raise(SIGTERM);
        _exit(4);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

TEST(InterruptMessages, SignalNumberAndName) {
  EXPECT_EQ(interrupted_message(SIGTERM), "interrupted by signal 15 (SIGTERM)");
  EXPECT_EQ(interrupted_message(SIGINT), "interrupted by signal 2 (SIGINT)");
  EXPECT_EQ(interrupted_message(0), "interrupted");
  EXPECT_EQ(interrupted_exit_status(SIGTERM), 143);
}

// A signal while checks run: nothing more starts, checks already reported stay as they were,
// the running ones are reported failed as interrupted in the order they started.
TEST(InterruptedSchedule, RunningChecksAreReportedInterruptedAndNothingMoreStarts) {
  struct Case {
    std::size_t threads;
    const char* signal_after;  // the event line after which the signal arrives
    std::vector<std::string> expected;
  };
  const std::string interrupted = " failed: interrupted by signal 15 (SIGTERM)";
  const Case cases[] = {
      {1,
       "started b",
       {"filtered_out 0", "filtered 4", "started a", "finished a passed", "started b",
        "finished b" + interrupted}},
      {3,
       "finished c passed",
       {"filtered_out 0", "filtered 4", "started a", "started b", "started c", "finished c passed",
        "finished a" + interrupted, "finished b" + interrupted}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threads);
    FakeLauncher fake;
    std::promise<void> release;
    auto held = release.get_future().share();
    fake.scripts["a"] = Script{.release = held};
    fake.scripts["b"] = Script{.release = held};
    if (c.threads == 1) fake.scripts["a"] = Script{};
    std::vector<std::string> lines;
    HandlerInstalled handler;
    EventHandler handle = [&](RunEvent event) {
      lines.push_back(describe(event));
      if (lines.back() == c.signal_after) raise(SIGTERM);
      return IoResult();
    };
    RunOptions options;
    options.test_threads = c.threads;
    std::vector<TestCase> cases{check_named("a"), check_named("b"), check_named("c"),
                                check_named("d")};
    ASSERT_TRUE(schedule(options, cases, handle, fake.launcher(), 60s).ok());
    EXPECT_EQ(lines, c.expected);
    release.set_value();
  }
}

}  // namespace
}  // namespace runner
