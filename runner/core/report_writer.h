#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/io_error.h"
#include "core/outcome.h"
#include "core/run_tally.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// One report format. Called from the main thread only, one operation at a time. Every step
// but the last writes nothing unless the format overrides it.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;

  virtual IoResult on_discovery_start() { return {}; }
  virtual IoResult on_test_discovered(const CaseDescriptor& /*descriptor*/,
                                      std::string_view /*kind_text*/) {
    return {};
  }
  virtual IoResult on_discovery_finish(const ListingCounts& /*counts*/) { return {}; }

  virtual IoResult on_run_start(std::size_t /*count*/,
                                std::optional<std::uint64_t> /*shuffle_seed*/) {
    return {};
  }
  virtual IoResult on_test_start(const CaseDescriptor& /*descriptor*/) { return {}; }
  virtual IoResult on_timeout(const CaseDescriptor& /*descriptor*/) { return {}; }
  // The tally does not yet contain this result.
  virtual IoResult on_result(const CaseDescriptor& /*descriptor*/,
                             const TestOutcome& /*outcome*/,
                             const std::optional<Duration>& /*exec_time*/,
                             std::string_view /*captured_output*/, const RunTally& /*tally*/) {
    return {};
  }
  // Just before on_result of a check that failed and was run again: its earlier attempts.
  virtual IoResult on_attempts(const CaseDescriptor& /*descriptor*/,
                               const std::vector<FailedAttempt>& /*attempts*/) {
    return {};
  }
  // True when the run succeeded (no failed check).
  virtual IoValue<bool> on_run_finish(const RunTally& tally) = 0;
  virtual IoResult on_merged_doctest_times(double /*total_seconds*/,
                                           double /*compile_seconds*/) {
    return {};
  }
};

RUNNER_END_NAMESPACE
