#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/outcome.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Unbounded first-in first-out queue of finished records: one receiver (the scheduler), one
// sender per check. Sending never blocks and never fails; after close() records are dropped.
class CompletionChannel {
 public:
  void send(FinishedTest record) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (closed_) return;
      queue_.push_back(std::move(record));
    }
    ready_.notify_one();
  }

  // Waits without a time limit.
  FinishedTest receive() {
    std::unique_lock<std::mutex> guard(lock_);
    ready_.wait(guard, [&] { return !queue_.empty(); });
    return pop(guard);
  }

  // Waits without a time limit; nothing once the channel is interrupted and no record is queued.
  std::optional<FinishedTest> receive_unless_interrupted() {
    std::unique_lock<std::mutex> guard(lock_);
    ready_.wait(guard, [&] { return !queue_.empty() || interrupted_; });
    if (queue_.empty()) return std::nullopt;
    return pop(guard);
  }

  // Waits until `deadline` at most; nothing when no record arrived in time, or when the channel
  // is interrupted and no record is queued.
  std::optional<FinishedTest> receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(lock_);
    ready_.wait_until(guard, deadline, [&] { return !queue_.empty() || interrupted_; });
    if (queue_.empty()) return std::nullopt;
    return pop(guard);
  }

  // Ends the receiver's waits from now on (the run was interrupted); queued records still come.
  void interrupt() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      interrupted_ = true;
    }
    ready_.notify_all();
  }

  bool interrupted() {
    std::lock_guard<std::mutex> guard(lock_);
    return interrupted_;
  }

  // Later records are dropped (the run ended with an output error).
  void close() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    queue_.clear();
  }

 private:
  FinishedTest pop(std::unique_lock<std::mutex>&) {
    FinishedTest record = std::move(queue_.front());
    queue_.pop_front();
    return record;
  }

  // First in, first out over a vector that keeps its capacity: once it has grown to the most
  // records ever waiting at once, a sender allocates nothing (a check's thread then makes no
  // allocation of its own).
  class RecordQueue {
   public:
    bool empty() const { return head_ == records_.size(); }
    void push_back(FinishedTest record) { records_.push_back(std::move(record)); }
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
  std::condition_variable ready_;
  RecordQueue queue_;
  bool closed_ = false;
  bool interrupted_ = false;
};

RUNNER_END_NAMESPACE
