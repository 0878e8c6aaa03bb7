/*
 * Tests classify_outcome. It turns a check's descriptor, the payload of its panic (null when the
 * body returned), optional time limits and the measured time into a TestOutcome kind and message.
 * The first table crosses the three panic expectations with a return, a text panic and a non-text
 * panic. The second shows that time limits act only on a check that would otherwise pass, and only
 * when they are enforced.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/check/classify_outcome.h"

namespace runner {
namespace {

CaseDescriptor described(PanicExpectation expectation, std::string_view file = "tests/parity",
                         TestKind kind = TestKind::unit) {
  CaseDescriptor d;
  d.name = "probe";
  d.source_file = file;
  d.start_line = 52;
  d.start_column = 4;
  d.panic_expectation = expectation;
  d.kind = kind;
  return d;
}

// A null payload stands for a body that returned. message is compared exactly and is empty for
// plain passes and failures.
struct ExpectationCase {
  const char* label;
  CaseDescriptor descriptor;
  std::optional<PanicPayload> payload;
  TestOutcome::Kind kind;
  std::string message;
};

TEST(ClassifyOutcome, JudgesThePayloadAgainstTheExpectation) {
  const PanicPayload boom = PanicPayload::text("boom at the quick fox");
  const PanicPayload number = PanicPayload::non_text(typeid(int));
  const auto none = PanicExpectation::none();
  const auto any = PanicExpectation::any();
  const auto quick = PanicExpectation::containing("quick");
  // The containing expectation matches a substring case-sensitively, so the empty substring
  // matches the empty panic text. On a mismatch both texts are quoted in debug form. A non-text
  // payload is named by its type and always fails a message expectation, but satisfies "any".
  const ExpectationCase cases[] = {
      {"none, returned", described(none), std::nullopt, TestOutcome::Kind::passed, ""},
      {"none, panicked", described(none), boom, TestOutcome::Kind::failed, ""},
      {"none, non-text panic", described(none), number, TestOutcome::Kind::failed, ""},
      {"any, panicked", described(any), boom, TestOutcome::Kind::passed, ""},
      {"any, non-text panic", described(any), number, TestOutcome::Kind::passed, ""},
      {"any, returned", described(any), std::nullopt, TestOutcome::Kind::failed_with_message,
       "test did not panic as expected at tests/parity:52:4"},
      {"any, returned, no source file", described(any, ""), std::nullopt,
       TestOutcome::Kind::failed_with_message, "test did not panic as expected"},
      {"message, returned", described(quick), std::nullopt, TestOutcome::Kind::failed_with_message,
       "test did not panic as expected at tests/parity:52:4"},
      {"message, contained", described(quick), boom, TestOutcome::Kind::passed, ""},
      {"message, whole text", described(quick), PanicPayload::text("quick"),
       TestOutcome::Kind::passed, ""},
      {"empty expected text", described(PanicExpectation::containing("")), PanicPayload::text(""),
       TestOutcome::Kind::passed, ""},
      {"message, case differs", described(quick), PanicPayload::text("Quick \"x\"\n"),
       TestOutcome::Kind::failed_with_message,
       "panic did not contain expected string\n      panic message: \"Quick \\\"x\\\"\\n\"\n"
       " expected substring: \"quick\""},
      {"message, non-text", described(quick), number, TestOutcome::Kind::failed_with_message,
       "expected panic with string value,\n found non-string value: `typeid(int)`\n"
       "     expected substring: \"quick\""},
  };
  for (const auto& c : cases) {
    // No limits are passed, so the 5 s time cannot change any outcome here.
    TestOutcome outcome = classify_outcome(c.descriptor, c.payload ? &*c.payload : nullptr,
                                           std::nullopt, Duration::from_millis(5000));
    EXPECT_EQ(outcome.kind, c.kind) << c.label;
    EXPECT_EQ(outcome.message, c.message) << c.label;
  }
}

struct TimeCase {
  const char* label;
  TestKind kind;
  bool enforce;
  std::optional<Duration> exec_time;
  std::optional<PanicPayload> payload;
  TestOutcome::Kind expected;
};

TEST(ClassifyOutcome, TimeLimitOnlyTurnsAnEnforcedPassIntoExceeded) {
  const PanicPayload boom = PanicPayload::text("boom");
  // With the defaults, unit is critical from 100 ms and integration from 1000 ms, and the bound
  // counts. With enforcement off, or with no measured time, the check passes. A panic stays a
  // failure however long it ran.
  const TimeCase cases[] = {
      {"unit at critical", TestKind::unit, true, Duration::from_millis(100), std::nullopt,
       TestOutcome::Kind::time_limit_exceeded},
      {"unit below critical", TestKind::unit, true, Duration::from_nanos(99'999'999), std::nullopt,
       TestOutcome::Kind::passed},
      {"integration limit is longer", TestKind::integration, true, Duration::from_millis(500),
       std::nullopt, TestOutcome::Kind::passed},
      {"integration at critical", TestKind::integration, true, Duration::from_millis(1000),
       std::nullopt, TestOutcome::Kind::time_limit_exceeded},
      {"reporting only", TestKind::unit, false, Duration::from_millis(5000), std::nullopt,
       TestOutcome::Kind::passed},
      {"no execution time", TestKind::unit, true, std::nullopt, std::nullopt,
       TestOutcome::Kind::passed},
      {"failures stay failures", TestKind::unit, true, Duration::from_millis(5000), boom,
       TestOutcome::Kind::failed},
  };
  for (const auto& c : cases) {
    // Only enforce differs from the defaults, so the thresholds are those tested in the time limit
    // tests.
    TimeLimits limits;
    limits.enforce = c.enforce;
    TestOutcome outcome = classify_outcome(described(PanicExpectation::none(), "f", c.kind),
                                           c.payload ? &*c.payload : nullptr, limits, c.exec_time);
    EXPECT_EQ(outcome.kind, c.expected) << c.label;
  }
  // Without time limits nothing is ever exceeded.
  EXPECT_EQ(classify_outcome(described(PanicExpectation::none()), nullptr, std::nullopt,
                             Duration::from_millis(5000))
                .kind,
            TestOutcome::Kind::passed);
}

}  // namespace
}  // namespace runner
