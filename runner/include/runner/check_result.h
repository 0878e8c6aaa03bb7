#pragma once

#include <string>
#include <utility>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// What sort of check a descriptor describes; selects time limits and the JUnit class name.
enum class TestKind { unit, integration, documentation, unknown };

// What a check body returns: success, or failure with a message.
class CheckResult {
 public:
  static CheckResult success() { return CheckResult(); }
  static CheckResult failure(std::string message) { return CheckResult(std::move(message)); }

  bool ok() const { return ok_; }
  const std::string& message() const { return message_; }

 private:
  CheckResult() = default;
  explicit CheckResult(std::string message) : ok_(false), message_(std::move(message)) {}
  bool ok_ = true;
  std::string message_;
};

// Turns a termination status into a result: 0 is success, anything else a failure.
CheckResult result_from_status(int status);

class Bencher;

using CheckFunction = CheckResult (*)();
using BenchFunction = CheckResult (*)(Bencher&);

RUNNER_END_NAMESPACE
