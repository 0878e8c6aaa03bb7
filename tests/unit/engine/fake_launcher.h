#pragma once

// A stand-in for the real check launcher: each check follows a small script (when it may end,
// what it reports, whether its thread ends by a panic) so the scheduler can be driven exactly,
// and a clock the test moves by hand.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/run/scheduler.h"

namespace runner::testing {

struct Script {
  TestOutcome outcome = TestOutcome::passed();
  // When valid, the check runs until this is made ready (at most a few seconds).
  std::shared_future<void> release;
  bool panics_after_sending = false;
  std::string output;
  std::optional<Duration> exec_time;
};

struct LaunchCall {
  std::string name;
  std::size_t id = 0;
  bool force_ignore = false;
  bool child_process = false;
  TestBody::Kind body = TestBody::Kind::static_check;
};

class FakeLauncher {
 public:
  FakeLauncher() : live_(std::make_shared<Live>()) {}
  ~FakeLauncher() { wait_for_threads(); }

  std::map<std::string, Script> scripts;  // by check name; unknown names pass at once
  std::vector<LaunchCall> calls;          // main thread only

  Launcher launcher() {
    return [this](LaunchRequest request) {
      return launch(request.force_ignore, request.id, request.test_case,
                    request.run_in_child_process, std::move(request.channel));
    };
  }

  // Waits for every check thread, also those the scheduler left running.
  void wait_for_threads() {
    std::unique_lock<std::mutex> guard(live_->lock);
    live_->ended.wait(guard, [&] { return live_->running == 0; });
  }

  // How many held checks gave up waiting for their release: a scheduler that waits for a check
  // the test releases only afterwards gets there this way instead of hanging.
  int releases_missed() {
    std::lock_guard<std::mutex> guard(live_->lock);
    return live_->releases_missed;
  }

 private:
  struct Live {
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
    int releases_missed = 0;
  };

  class FakeThread final : public CheckThread {
   public:
    FakeThread(std::thread thread, bool panics) : thread_(std::move(thread)), panics_(panics) {}
    bool join() override {
      thread_.join();
      return panics_;
    }
    void detach() override { thread_.detach(); }

   private:
    std::thread thread_;
    bool panics_;
  };

  std::unique_ptr<CheckThread> launch(bool force_ignore, std::size_t id, const TestCase& test_case,
                                      bool child, std::shared_ptr<CompletionChannel> channel) {
    const std::string name(test_case.descriptor.name);
    calls.push_back({name, id, force_ignore, child, test_case.body.kind()});
    FinishedTest record{id, test_case.descriptor, TestOutcome::passed(), std::nullopt, {}, {}};
    if (force_ignore || test_case.descriptor.ignore) {
      record.outcome = TestOutcome::ignored();
      channel->send(std::move(record));
      return nullptr;
    }
    Script script = scripts.count(name) != 0 ? scripts.at(name) : Script{};
    record.outcome = script.outcome;
    record.captured_output = script.output;
    record.exec_time = script.exec_time;
    {
      std::lock_guard<std::mutex> guard(live_->lock);
      ++live_->running;
    }
    std::thread thread(
        [script, record = std::move(record), channel = std::move(channel), live = live_]() mutable {
          bool missed = script.release.valid() &&
                        script.release.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
          channel->send(std::move(record));
          channel.reset();
          std::lock_guard<std::mutex> guard(live->lock);
          if (missed) ++live->releases_missed;
          --live->running;
          live->ended.notify_all();
        });
    return std::make_unique<FakeThread>(std::move(thread), script.panics_after_sending);
  }

  std::shared_ptr<Live> live_;
};

// A scheduler clock moved by hand, from the scheduler's thread (its event handler included).
// A wait hands over a record the test announced with expect_record (waiting for it as long as
// it takes), else a record already sent; with neither, time jumps to the deadline.
class ManualClock {
 public:
  using time_point = SchedulerClock::time_point;

  ManualClock()
      : clock_{[this] { return now_; },
               [this](CompletionChannel& channel, time_point deadline) {
                 return receive_until(channel, deadline);
               }} {}
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  const SchedulerClock& clock() const { return clock_; }
  time_point now() const { return now_; }
  void advance(std::chrono::milliseconds by) { now_ += by; }
  void expect_record() { ++expected_; }

 private:
  std::optional<FinishedTest> receive_until(CompletionChannel& channel, time_point deadline) {
    if (expected_ > 0) {
      --expected_;
      return channel.receive();
    }
    if (auto sent = channel.receive_until(std::chrono::steady_clock::now())) return sent;
    now_ = std::max(now_, deadline);
    return std::nullopt;
  }

  time_point now_{};
  int expected_ = 0;
  SchedulerClock clock_;
};

inline std::string outcome_name(const TestOutcome& outcome) {
  switch (outcome.kind) {
    case TestOutcome::Kind::passed:
      return "passed";
    case TestOutcome::Kind::failed:
      return "failed";
    case TestOutcome::Kind::failed_with_message:
      return "failed: " + outcome.message;
    case TestOutcome::Kind::ignored:
      return "ignored";
    case TestOutcome::Kind::measured:
      return "measured";
    case TestOutcome::Kind::time_limit_exceeded:
      return "time limit exceeded";
  }
  return "?";
}

// One line per event, e.g. "started a" or "finished a failed: boom".
inline std::string describe(const RunEvent& event) {
  if (const auto* e = std::get_if<FilteredEvent>(&event)) {
    return "filtered " + std::to_string(e->count) +
           (e->shuffle_seed ? " seed " + std::to_string(*e->shuffle_seed) : "");
  }
  if (const auto* e = std::get_if<FilteredOutEvent>(&event)) {
    return "filtered_out " + std::to_string(e->count);
  }
  if (const auto* e = std::get_if<StartedEvent>(&event)) {
    return "started " + std::string(e->descriptor.name);
  }
  if (const auto* e = std::get_if<TimedOutEvent>(&event)) {
    return "timed_out " + std::string(e->descriptor.name);
  }
  const auto& record = std::get<FinishedEvent>(event).record;
  return "finished " + std::string(record.descriptor.name) + " " + outcome_name(record.outcome);
}

inline TestCase check_named(std::string name, CaseDescriptor attributes = {}) {
  return make_dynamic_case(
      std::move(name), TestBody::dynamic_check([] { return CheckResult::success(); }), attributes);
}

}  // namespace runner::testing
