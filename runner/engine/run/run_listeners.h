#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/io_error.h"
#include "core/outcome.h"
#include "core/run_tally.h"
#include "runner/listener.h"
#include "runner/test_case.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The program's listeners for one run, told what the report writer is told. An exception from
// a listener becomes an error that stops the run; is_listener_error tells it from output errors.
class RunListeners {
 public:
  // One of each registered type, made in the order of their names. Without any, every call
  // below returns at once.
  static IoValue<RunListeners> make();

  bool empty() const { return listeners_.empty(); }

  IoResult run_start(const RunTally& tally, std::optional<std::uint64_t> shuffle_seed);
  IoResult check_start(const CaseDescriptor& descriptor, std::size_t id);
  // After the record's skip reason has become its ignore message.
  IoResult check_end(const FinishedTest& record);
  IoResult run_end(const RunTally& tally);

 private:
  struct Entry {
    const char* name;
    std::unique_ptr<Listener> listener;
  };
  template <class Hook>
  IoResult tell(const char* hook_name, const Hook& hook);

  std::vector<Entry> listeners_;
  // When each check was seen starting, by identifier: the time of checks not timed otherwise.
  std::vector<std::optional<std::chrono::steady_clock::time_point>> started_;
};

bool is_listener_error(const IoError& error);

RUNNER_END_NAMESPACE
