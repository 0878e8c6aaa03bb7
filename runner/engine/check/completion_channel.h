#pragma once

#include <semaphore.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/clock_wait.h"
#include "core/outcome.h"
#include "core/sanitized_build.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Unbounded first-in first-out queue of finished records: one receiver (the scheduler), one
// sender per check. Sending never blocks and never fails; after close() records are dropped.
// The receiver sleeps on a semaphore rather than a condition variable so that interrupt() may be
// called from a signal handler: every send and every interrupt posts it once.
class CompletionChannel {
 public:
  CompletionChannel() { sem_init(&posted_, 0, 0); }
  ~CompletionChannel() { sem_destroy(&posted_); }
  CompletionChannel(const CompletionChannel&) = delete;
  CompletionChannel& operator=(const CompletionChannel&) = delete;

  // Room for `count` records waiting at once, made by the receiver so that no check's thread
  // has to allocate (its first allocation would set up a malloc arena for that thread).
  void reserve(std::size_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.reserve(count);
  }

  void send(FinishedTest record) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (closed_) return;
      queue_.push_back(std::move(record));
    }
    sem_post(&posted_);
  }

  // Waits without a time limit.
  FinishedTest receive() {
    while (true) {
      if (std::optional<FinishedTest> record = try_pop()) return std::move(*record);
      wait();
    }
  }

  // Waits without a time limit; nothing once the channel is interrupted and no record is queued.
  std::optional<FinishedTest> receive_unless_interrupted() {
    while (true) {
      if (std::optional<FinishedTest> record = try_pop()) return record;
      if (interrupted_.load()) return std::nullopt;
      wait();
    }
  }

  // Waits until `deadline` at most; nothing when no record arrived in time, or when the channel
  // is interrupted and no record is queued.
  std::optional<FinishedTest> receive_until(std::chrono::steady_clock::time_point deadline) {
    while (true) {
      if (std::optional<FinishedTest> record = try_pop()) return record;
      if (interrupted_.load()) return std::nullopt;
      if (!wait_until(deadline)) return try_pop();
    }
  }

  // Ends the receiver's waits from now on (the run was interrupted); queued records still come.
  // Async-signal-safe.
  void interrupt() noexcept {
    interrupted_.store(true);
    sem_post(&posted_);
  }

  bool interrupted() const { return interrupted_.load(); }

  // Later records are dropped (the run ended with an output error).
  void close() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    queue_.clear();
  }

 private:
  // A post may come from a record already taken or from an interrupt: a wake-up only means
  // "look again", so the counts need not match the queue.
  std::optional<FinishedTest> try_pop() {
    std::lock_guard<std::mutex> guard(lock_);
    if (queue_.empty()) return std::nullopt;
    FinishedTest record = std::move(queue_.front());
    queue_.pop_front();
    return record;
  }

  void wait() {
    while (sem_wait(&posted_) != 0 && errno == EINTR) {
    }
  }

  // False once `deadline` has passed without a post.
  bool wait_until(std::chrono::steady_clock::time_point deadline) {
    if constexpr (kThreadSanitizerBuild) return wait_until_on_realtime(deadline);
    // steady_clock is CLOCK_MONOTONIC here.
    const timespec until = to_timespec(deadline.time_since_epoch());
    while (true) {
      if (sem_clockwait(&posted_, CLOCK_MONOTONIC, &until) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

  // ThreadSanitizer does not know sem_clockwait, so a SIGINT arriving during it would wait for
  // the deadline: there the wait is on the realtime clock for the time left on the steady one.
  bool wait_until_on_realtime(std::chrono::steady_clock::time_point deadline) {
    while (true) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= left.zero()) return false;
      // A day at a time, so that a far deadline cannot overflow the realtime instant.
      const auto step = std::min<std::chrono::nanoseconds>(
          std::chrono::ceil<std::chrono::nanoseconds>(left), std::chrono::hours(24));
      const timespec until =
          to_timespec(std::chrono::system_clock::now().time_since_epoch() + step);
      if (sem_timedwait(&posted_, &until) == 0) return true;
      if (errno != EINTR && errno != ETIMEDOUT) return false;
    }
  }

  // First in, first out over a vector that keeps its capacity: once it has grown to the most
  // records ever waiting at once, a sender allocates nothing (a check's thread then makes no
  // allocation of its own).
  class RecordQueue {
   public:
    bool empty() const { return head_ == records_.size(); }
    void push_back(FinishedTest record) { records_.push_back(std::move(record)); }
    void reserve(std::size_t count) { records_.reserve(head_ + count); }
    FinishedTest& front() { return records_[head_]; }
    void pop_front() {
      records_[head_] = FinishedTest();
      if (++head_ == records_.size()) {
        records_.clear();
        head_ = 0;
      }
    }
    void clear() {
      records_.clear();
      head_ = 0;
    }

   private:
    std::vector<FinishedTest> records_;
    std::size_t head_ = 0;
  };

  std::mutex lock_;
  sem_t posted_;
  RecordQueue queue_;
  bool closed_ = false;
  std::atomic<bool> interrupted_{false};
};

RUNNER_END_NAMESPACE
