#include "engine/check/completion_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace runner {
namespace {

FinishedTest record(std::size_t id) {
  FinishedTest r;
  r.id = id;
  r.captured_output = "output of " + std::to_string(id) + std::string(40, '.');
  return r;
}

// Records come out in the order they were sent, also when sending and receiving interleave
// and the queue empties and fills again, each with its own output.
TEST(CompletionChannel, FirstInFirstOutAcrossRefills) {
  CompletionChannel channel;
  std::vector<std::size_t> received;
  auto take = [&](int count) {
    for (int i = 0; i < count; ++i) {
      FinishedTest r = channel.receive();
      EXPECT_EQ(r.captured_output, record(r.id).captured_output);
      received.push_back(r.id);
    }
  };
  std::size_t next = 0;
  auto send = [&](int count) {
    for (int i = 0; i < count; ++i) channel.send(record(next++));
  };
  send(3);
  take(2);
  send(4);
  take(5);  // empties it
  send(1);
  take(1);
  send(20);
  take(20);
  std::vector<std::size_t> expected;
  for (std::size_t id = 0; id < next; ++id) expected.push_back(id);
  EXPECT_EQ(received, expected);
}

// After close() queued and later records are dropped; an interrupted channel still hands out
// what was queued, then nothing.
TEST(CompletionChannel, CloseDropsAndInterruptEndsWaits) {
  CompletionChannel closed;
  closed.send(record(1));
  closed.close();
  closed.send(record(2));
  closed.interrupt();
  EXPECT_FALSE(closed.receive_unless_interrupted().has_value());

  CompletionChannel interrupted;
  interrupted.send(record(7));
  interrupted.interrupt();
  std::optional<FinishedTest> first = interrupted.receive_unless_interrupted();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->id, 7u);
  EXPECT_FALSE(interrupted.receive_unless_interrupted().has_value());
}

// Wake-ups left over from records taken without waiting only make the receiver look again: a
// timed wait still lasts until its deadline, and a wait still ends on another thread's send.
TEST(CompletionChannel, WaitsEndOnlyOnARecordAnInterruptOrTheDeadline) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  CompletionChannel channel;
  channel.send(record(1));
  channel.send(record(2));
  EXPECT_EQ(channel.receive().id, 1u);
  EXPECT_EQ(channel.receive().id, 2u);
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(channel.receive_until(start + 50ms).has_value());
  EXPECT_GE(Clock::now() - start, 50ms);

  std::thread sender([&] {
    std::this_thread::sleep_for(20ms);
    channel.send(record(3));
  });
  std::optional<FinishedTest> third = channel.receive_until(Clock::now() + 30s);
  sender.join();
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->id, 3u);

  std::thread interrupter([&] {
    std::this_thread::sleep_for(20ms);
    channel.interrupt();
  });
  EXPECT_FALSE(channel.receive_until(Clock::now() + 30s).has_value());
  interrupter.join();
  EXPECT_TRUE(channel.interrupted());
}

}  // namespace
}  // namespace runner
