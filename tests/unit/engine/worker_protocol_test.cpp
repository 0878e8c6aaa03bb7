/*
 * Checks the wire format between a supervisor and its workers. Messages encoded with
 * encode_message must come back intact from a MessageReader however the byte stream is cut.
 * Corrupted frames must set malformed() and yield nothing. Plans must round-trip through
 * encode_plan and decode_plan or be refused whole. The reader is filled with feed() and drained
 * with next() until it returns empty, and malformed() and partial() are read only once the stream
 * has ended; registry_fingerprint must depend on each name and on their order.
 */
#include "engine/supervise/worker_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace runner {
namespace {

// Gives every field a hard value so one decoding slip shows: nanoseconds one short of a second,
// output holding a NUL and a 0xFF byte, and two earlier attempts, one plain failure and one with a
// message but empty output.
WorkerFinished finished_record() {
  WorkerFinished finished;
  finished.id = 7;
  finished.outcome = TestOutcome::failed_with("process crashed: signal 6 (SIGABRT)");
  finished.outcome.bench = {1.5, 0.25, 9.0, 12};
  finished.exec_time = Duration{3, 999'999'999};
  // The length argument keeps the embedded NUL; built from the bare literal, the string would stop
  // at it and hold only five bytes.
  finished.captured_output = std::string("line\n\0\xff", 7);
  finished.backtrace_note_shown = true;
  finished.failed_attempts = {{TestOutcome::failed(), "first\n"},
                              {TestOutcome::failed_with("second"), ""}};
  return finished;
}

TEST(WorkerProtocol, MessagesSurviveAnyCutOfTheStream) {
  std::string stream = encode_message(WorkerStarted{7}) + encode_message(WorkerTimedOut{7}) +
                       encode_message(finished_record()) + encode_message(WorkerAfterAllFailed{}) +
                       encode_message(WorkerDone{}) + encode_message(WorkerBeforeAllFailed{});
  // Fed one byte at a time, fed whole: the same six messages.
  for (std::size_t step : {std::size_t{1}, stream.size()}) {
    // A new reader for each pass, so nothing buffered during the byte-at-a-time pass can help the
    // whole-stream pass.
    MessageReader reader;
    std::vector<WorkerMessage> got;
    // With step equal to the stream size the loop feeds once; with step 1 every header and body is
    // split, and substr clamps the last piece to what remains.
    for (std::size_t at = 0; at < stream.size(); at += step) {
      reader.feed(std::string_view(stream).substr(at, step));
      while (auto message = reader.next()) got.push_back(std::move(*message));
    }
    // Both flags stay false only if every byte went into whole messages and no half-frame is left
    // buffered.
    ASSERT_FALSE(reader.malformed());
    EXPECT_FALSE(reader.partial());
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(std::get<WorkerStarted>(got[0]).id, 7u);
    EXPECT_EQ(std::get<WorkerTimedOut>(got[1]).id, 7u);
    const auto& finished = std::get<WorkerFinished>(got[2]);
    const WorkerFinished expected = finished_record();
    EXPECT_EQ(finished.id, expected.id);
    EXPECT_EQ(finished.outcome.kind, expected.outcome.kind);
    EXPECT_EQ(finished.outcome.message, expected.outcome.message);
    EXPECT_EQ(finished.outcome.bench.median, 1.5);
    EXPECT_EQ(finished.outcome.bench.mib_per_second, 12u);
    ASSERT_TRUE(finished.exec_time);
    EXPECT_EQ(finished.exec_time->secs, 3u);
    EXPECT_EQ(finished.exec_time->nanos, 999'999'999u);
    EXPECT_EQ(finished.captured_output, expected.captured_output);
    EXPECT_TRUE(finished.backtrace_note_shown);
    ASSERT_EQ(finished.failed_attempts.size(), 2u);
    EXPECT_EQ(finished.failed_attempts[0].outcome.kind, TestOutcome::Kind::failed);
    EXPECT_EQ(finished.failed_attempts[0].captured_output, "first\n");
    EXPECT_EQ(finished.failed_attempts[1].outcome.kind, TestOutcome::Kind::failed_with_message);
    EXPECT_EQ(finished.failed_attempts[1].outcome.message, "second");
    EXPECT_EQ(finished.failed_attempts[1].captured_output, "");
    EXPECT_TRUE(std::holds_alternative<WorkerAfterAllFailed>(got[3]));
    EXPECT_TRUE(std::holds_alternative<WorkerDone>(got[4]));
    EXPECT_TRUE(std::holds_alternative<WorkerBeforeAllFailed>(got[5]));
  }
}

TEST(WorkerProtocol, MalformedFramesAreRefused) {
  const std::string started = encode_message(WorkerStarted{1});
  std::string unknown_type = started;
  // Byte 4 holds the type tag, so an unknown tag must be refused even though the length is right.
  unknown_type[4] = 'X';
  std::string longer_body = started;
  // Byte 0 carries the body length, the frame size less the five-byte header; raising it by one
  // and appending one byte keeps the frame consistent but makes the body too long for
  // WorkerStarted.
  longer_body[0] = static_cast<char>(started.size() - 5 + 1);
  longer_body += '\0';
  std::string finished = encode_message(finished_record());
  std::string bad_kind = finished;
  bad_kind[5 + 8] = 42;  // the outcome kind follows the identifier
  std::string output_too_long = finished;
  // Overwrites one byte fifteen from the end of the finished frame with 0x7f; the reader must
  // refuse the frame rather than return a record.
  output_too_long.replace(output_too_long.size() - 7 - 8, 1, 1, '\x7f');
  std::string hook_with_body = encode_message(WorkerAfterAllFailed{});
  // A bodiless message must declare length zero; one body byte with a matching length is refused.
  hook_with_body[0] = 1;
  hook_with_body += 'x';
  for (const std::string& bytes :
       {unknown_type, longer_body, bad_kind, output_too_long, hook_with_body}) {
    MessageReader reader;
    reader.feed(bytes);
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.malformed());
  }
}

TEST(WorkerProtocol, PlansRoundTripAndBadOnesAreRefused) {
  WorkerPlan plan;
  plan.fingerprint = 99;
  plan.threads = 3;
  plan.backtrace_note_shown = true;
  plan.positions = {4, 0, 2};
  plan.check_ids = {2, 0};
  plan.benchmark_ids = {1};
  std::optional<WorkerPlan> back = decode_plan(encode_plan(plan));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fingerprint, 99u);
  EXPECT_EQ(back->threads, 3u);
  EXPECT_TRUE(back->backtrace_note_shown);
  EXPECT_EQ(back->positions, plan.positions);
  EXPECT_EQ(back->check_ids, plan.check_ids);
  EXPECT_EQ(back->benchmark_ids, plan.benchmark_ids);

  WorkerPlan out_of_range = plan;
  // With three positions, check index 2 is accepted above and 3 is refused here.
  out_of_range.check_ids = {3};
  WorkerPlan no_threads = plan;
  no_threads.threads = 0;
  const std::string whole = encode_plan(plan);
  // A plan one byte short, one byte long or empty is refused, so decode_plan needs the bytes to
  // end exactly where the plan ends.
  for (const std::string& bytes :
       {encode_plan(out_of_range), encode_plan(no_threads), whole.substr(0, whole.size() - 1),
        whole + "x", std::string()}) {
    EXPECT_FALSE(decode_plan(bytes).has_value());
  }
}

TEST(WorkerProtocol, FingerprintFollowsNamesAndOrder) {
  EXPECT_EQ(registry_fingerprint({"a", "bc"}), registry_fingerprint({"a", "bc"}));
  // Swapping the names, or moving the boundary between them while the joined text stays "abc",
  // must change the value, so the fingerprint depends on where each name ends.
  EXPECT_NE(registry_fingerprint({"a", "bc"}), registry_fingerprint({"bc", "a"}));
  EXPECT_NE(registry_fingerprint({"a", "bc"}), registry_fingerprint({"ab", "c"}));
}

}  // namespace
}  // namespace runner
