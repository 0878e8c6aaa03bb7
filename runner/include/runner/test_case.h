#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runner/check_result.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Whether a check must panic to pass.
struct PanicExpectation {
  enum class Kind { none, any, with_message };
  Kind kind = Kind::none;
  std::string_view message;  // the expected part of the panic message (with_message only)

  static constexpr PanicExpectation none() { return {}; }
  static constexpr PanicExpectation any() { return {Kind::any, {}}; }
  static constexpr PanicExpectation containing(std::string_view text) {
    return {Kind::with_message, text};
  }
};

// Benchmark names are padded on the right in report lines; everything else is not.
enum class NameAlignment { none, pad_right };

// The static description of one check. Text fields view storage that outlives the run: string
// literals for declared checks, or storage owned by the TestCase for checks made at run time.
struct CaseDescriptor {
  std::string_view name;
  NameAlignment alignment = NameAlignment::none;
  bool ignore = false;
  std::optional<std::string_view> ignore_message;
  std::string_view source_file;
  std::size_t start_line = 0;
  std::size_t start_column = 0;
  std::size_t end_line = 0;
  std::size_t end_column = 0;
  PanicExpectation panic_expectation;
  bool compile_fail = false;
  bool no_run = false;
  TestKind kind = TestKind::unknown;
  std::span<const std::string_view> tags;  // as declared, in the order given
  std::optional<std::chrono::milliseconds> timeout;
};

using DynamicCheck = std::function<CheckResult()>;
using DynamicBench = std::function<CheckResult(Bencher&)>;

// The body of a test case. Benchmarks run outside benchmark mode are "converted": they run their
// body once as a check.
class TestBody {
 public:
  enum class Kind {
    static_check,
    static_bench,
    dynamic_check,
    dynamic_bench,
    converted_static_bench,
    converted_dynamic_bench,
  };

  static TestBody check(CheckFunction function);
  static TestBody bench(BenchFunction function);
  static TestBody dynamic_check(DynamicCheck function);
  static TestBody dynamic_bench(DynamicBench function);

  Kind kind() const { return kind_; }
  // A benchmark that is measured (not converted into a check).
  bool is_benchmark() const { return kind_ == Kind::static_bench || kind_ == Kind::dynamic_bench; }
  bool is_static() const;
  // The same body, run once as a check when it is a benchmark; unchanged otherwise.
  TestBody as_check() const;

  // Each is empty unless the body is of its kind.
  CheckFunction check_function() const {
    return kind_ == Kind::static_check ? function_.check : nullptr;
  }
  BenchFunction bench_function() const {
    return kind_ == Kind::static_bench || kind_ == Kind::converted_static_bench ? function_.bench
                                                                                 : nullptr;
  }
  std::shared_ptr<const DynamicCheck> dynamic_check_function() const {
    if (kind_ != Kind::dynamic_check) return nullptr;
    return std::static_pointer_cast<const DynamicCheck>(dynamic_);
  }
  std::shared_ptr<const DynamicBench> dynamic_bench_function() const {
    if (kind_ != Kind::dynamic_bench && kind_ != Kind::converted_dynamic_bench) return nullptr;
    return std::static_pointer_cast<const DynamicBench>(dynamic_);
  }

 private:
  // One of each, chosen by the kind: a suite holds one body per check.
  Kind kind_ = Kind::static_check;
  union Function {
    CheckFunction check;
    BenchFunction bench;
  } function_{nullptr};
  std::shared_ptr<const void> dynamic_;  // a DynamicCheck or a DynamicBench
};

// A descriptor with its body. `storage` keeps the texts of a check made at run time alive for
// as long as any copy of the case exists.
struct TestCase {
  CaseDescriptor descriptor;
  TestBody body;
  std::shared_ptr<const void> storage;
};

// "test" for anything that runs as a check, "benchmark" for a measured benchmark body.
std::string_view kind_text(const TestBody& body);

// Builds a case whose name (and ignore message) is copied into storage the case owns.
TestCase make_dynamic_case(std::string name, TestBody body, CaseDescriptor attributes = {});

RUNNER_END_NAMESPACE
