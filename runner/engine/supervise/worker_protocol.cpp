/*
 * Converts between in-memory values and the bytes that pass between supervisor and worker.
 * encode_plan and decode_plan handle the one plan the supervisor sends. append_message frames each
 * worker event as a 4-byte length, a tag byte and its fields, and MessageReader::next cuts those
 * frames from a growing byte stream. Encoder and Decoder share one layout, so every field
 * append_message writes must be read in the same order by decode_body. Decoding rejects short
 * input, leftover bytes and out-of-range values with nullopt.
 */
#include "engine/supervise/worker_protocol.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "core/siphash.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Both ends are the same executable on the same machine: numbers travel in native layout.
// Appends to the caller's bytes, so a worker's messages go straight into its outgoing buffer.
class Encoder {
 public:
  explicit Encoder(std::string& bytes) : bytes_(bytes) {}

  template <typename T>
  void put(T value) {
    // Only values whose bytes can be copied raw may be sent, since the reader rebuilds them with
    // memcpy.
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void put_text(std::string_view text) {
    // The length goes first as a fixed 8-byte count, so the reader knows where the text ends
    // whatever the width of size_t.
    put<std::uint64_t>(text.size());
    bytes_.append(text);
  }
  void put_list(const std::vector<std::size_t>& values) {
    put<std::uint64_t>(values.size());
    for (std::size_t value : values) put<std::uint64_t>(value);
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string& bytes_;
};

class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  bool get(T& value) {
    // When too few bytes remain, neither the value nor the read position changes.
    if (bytes_.size() < sizeof value) return false;
    std::memcpy(&value, bytes_.data(), sizeof value);
    bytes_.remove_prefix(sizeof value);
    return true;
  }
  bool get_text(std::string& text) {
    std::uint64_t size = 0;
    // A claimed size larger than what remains is refused before assign, so a bad length never
    // reads past the body.
    if (!get(size) || size > bytes_.size()) return false;
    text.assign(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return true;
  }
  bool get_list(std::vector<std::size_t>& values) {
    std::uint64_t size = 0;
    // The count is checked against the bytes left divided by 8 before resize, so a huge claimed
    // count fails without allocating; for example, 3 entries need 24 bytes.
    if (!get(size) || size > bytes_.size() / sizeof(std::uint64_t)) return false;
    values.resize(size);
    for (std::size_t& value : values) {
      std::uint64_t number = 0;
      get(number);
      value = number;
    }
    return true;
  }
  bool empty() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

constexpr std::uint64_t kPlanTag = 0x31'6e'61'6c'70'6b'72'77;  // "wrkplan1"
// The header is the 4-byte length plus the tag byte, 5 bytes; the length counts only the body
// after it.
constexpr std::size_t kHeaderSize = sizeof(std::uint32_t) + 1;

enum Tag : char {
  kStarted = 'S',
  kTimedOut = 'T',
  kFinished = 'F',
  kDone = 'D',
  kBeforeAllFailed = 'B',
  kAfterAllFailed = 'A',
};

// Each case reads exactly its own fields and then requires an empty body, so a body of the wrong
// length counts as malformed.
std::optional<WorkerMessage> decode_body(char tag, std::string_view body) {
  Decoder in(body);
  std::uint64_t id = 0;
  switch (tag) {
    case kStarted:
      if (!in.get(id) || !in.empty()) return std::nullopt;
      return WorkerStarted{id};
    case kTimedOut:
      if (!in.get(id) || !in.empty()) return std::nullopt;
      return WorkerTimedOut{id};
    case kDone:
      if (!in.empty()) return std::nullopt;
      return WorkerDone{};
    case kBeforeAllFailed:
      if (!in.empty()) return std::nullopt;
      return WorkerBeforeAllFailed{};
    case kAfterAllFailed:
      if (!in.empty()) return std::nullopt;
      return WorkerAfterAllFailed{};
    case kFinished: {
      WorkerFinished finished;
      std::uint8_t kind = 0, note = 0, timed = 0;
      std::uint64_t seconds = 0, mib = 0;
      std::uint32_t nanos = 0;
      BenchSamples& bench = finished.outcome.bench;
      if (!in.get(id) || !in.get(kind) || !in.get(note) || !in.get(timed) || !in.get(seconds) ||
          !in.get(nanos) || !in.get(bench.median) || !in.get(bench.deviation) ||
          !in.get(bench.total) || !in.get(mib) || !in.get_text(finished.outcome.message) ||
          !in.get_text(finished.captured_output)) {
        return std::nullopt;
      }
      std::uint64_t attempts = 0;
      // This count has no upper bound; if it claims more attempts than there are bytes, decoding
      // stops with nullopt at the first attempt that cannot be read.
      if (!in.get(attempts)) return std::nullopt;
      for (std::uint64_t i = 0; i < attempts; ++i) {
        FailedAttempt& attempt = finished.failed_attempts.emplace_back();
        std::uint8_t attempt_kind = 0;
        if (!in.get(attempt_kind) || !in.get_text(attempt.outcome.message) ||
            !in.get_text(attempt.captured_output) ||
            attempt_kind > static_cast<std::uint8_t>(TestOutcome::Kind::time_limit_exceeded)) {
          return std::nullopt;
        }
        attempt.outcome.kind = static_cast<TestOutcome::Kind>(attempt_kind);
      }
      if (!in.empty()) return std::nullopt;
      // The range checks run after every field has been read: nanos must be below one second, and
      // both flags must be 0 or 1.
      if (kind > static_cast<std::uint8_t>(TestOutcome::Kind::time_limit_exceeded) ||
          nanos >= 1'000'000'000 || note > 1 || timed > 1) {
        return std::nullopt;
      }
      finished.id = id;
      finished.outcome.kind = static_cast<TestOutcome::Kind>(kind);
      bench.mib_per_second = mib;
      finished.backtrace_note_shown = note == 1;
      // When the timed flag is 0, the zeros sent for seconds and nanos are ignored and exec_time
      // stays empty.
      if (timed == 1) finished.exec_time = Duration{seconds, nanos};
      return finished;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string encode_plan(const WorkerPlan& plan) {
  std::string bytes;
  Encoder out(bytes);
  // The field order here must match the reads in decode_plan.
  out.put(kPlanTag);
  out.put<std::uint64_t>(plan.fingerprint);
  out.put<std::uint64_t>(plan.threads);
  out.put<std::uint8_t>(plan.backtrace_note_shown ? 1 : 0);
  out.put_list(plan.positions);
  out.put_list(plan.check_ids);
  out.put_list(plan.benchmark_ids);
  return bytes;
}

std::optional<WorkerPlan> decode_plan(std::string_view bytes) {
  Decoder in(bytes);
  WorkerPlan plan;
  std::uint64_t tag = 0, fingerprint = 0, threads = 0;
  std::uint8_t note = 0;
  // A plan asking for zero threads is refused, as is any plan with trailing bytes.
  if (!in.get(tag) || tag != kPlanTag || !in.get(fingerprint) || !in.get(threads) ||
      !in.get(note) || !in.get_list(plan.positions) || !in.get_list(plan.check_ids) ||
      !in.get_list(plan.benchmark_ids) || !in.empty() || threads == 0 || note > 1) {
    return std::nullopt;
  }
  plan.fingerprint = fingerprint;
  plan.threads = threads;
  plan.backtrace_note_shown = note == 1;
  // Every check and benchmark id must index into positions, so the worker never looks up a
  // position outside the list.
  for (const auto* ids : {&plan.check_ids, &plan.benchmark_ids}) {
    for (std::size_t id : *ids) {
      if (id >= plan.positions.size()) return std::nullopt;
    }
  }
  return plan;
}

void append_message(std::string& bytes, const WorkerMessage& message) {
  // start marks where this frame begins, so its length can be patched in afterwards and the whole
  // frame can be rolled back.
  const std::size_t start = bytes.size();
  Encoder out(bytes);
  out.put<std::uint32_t>(0);  // length, filled in below
  if (const auto* started = std::get_if<WorkerStarted>(&message)) {
    out.put(kStarted);
    out.put<std::uint64_t>(started->id);
  } else if (const auto* timed_out = std::get_if<WorkerTimedOut>(&message)) {
    out.put(kTimedOut);
    out.put<std::uint64_t>(timed_out->id);
  } else if (const auto* finished = std::get_if<WorkerFinished>(&message)) {
    const BenchSamples& bench = finished->outcome.bench;
    out.put(kFinished);
    out.put<std::uint64_t>(finished->id);
    out.put(static_cast<std::uint8_t>(finished->outcome.kind));
    out.put<std::uint8_t>(finished->backtrace_note_shown ? 1 : 0);
    // The presence flag is followed by zero seconds and nanos when there is no time, so the frame
    // layout stays the same either way.
    out.put<std::uint8_t>(finished->exec_time ? 1 : 0);
    out.put<std::uint64_t>(finished->exec_time ? finished->exec_time->secs : 0);
    out.put<std::uint32_t>(finished->exec_time ? finished->exec_time->nanos : 0);
    out.put(bench.median);
    out.put(bench.deviation);
    out.put(bench.total);
    out.put<std::uint64_t>(bench.mib_per_second);
    out.put_text(finished->outcome.message);
    out.put_text(finished->captured_output);
    out.put<std::uint64_t>(finished->failed_attempts.size());
    for (const FailedAttempt& attempt : finished->failed_attempts) {
      out.put(static_cast<std::uint8_t>(attempt.outcome.kind));
      out.put_text(attempt.outcome.message);
      out.put_text(attempt.captured_output);
    }
  } else if (std::holds_alternative<WorkerBeforeAllFailed>(message)) {
    out.put(kBeforeAllFailed);
  } else if (std::holds_alternative<WorkerAfterAllFailed>(message)) {
    out.put(kAfterAllFailed);
  } else {
    out.put(kDone);
  }
  // Output beyond 4 GiB is cut rather than breaking the frame.
  if (bytes.size() - start - kHeaderSize > std::numeric_limits<std::uint32_t>::max()) {
    bytes.resize(start);
    auto* finished = std::get_if<WorkerFinished>(&message);
    WorkerFinished shorter = *finished;
    shorter.captured_output.resize(std::numeric_limits<std::uint32_t>::max() / 2);
    append_message(bytes, shorter);
    return;
  }
  // For example, a WorkerStarted body is 8 bytes, so its frame is 13 bytes with a length of 8.
  const auto length = static_cast<std::uint32_t>(bytes.size() - start - kHeaderSize);
  std::memcpy(bytes.data() + start, &length, sizeof length);
}

std::string encode_message(const WorkerMessage& message) {
  std::string bytes;
  append_message(bytes, message);
  return bytes;
}

// Returns nullopt both while waiting for more bytes and after a malformed frame; callers tell the
// two apart with malformed().
std::optional<WorkerMessage> MessageReader::next() {
  if (malformed_) return std::nullopt;
  const std::size_t available = buffer_.size() - consumed_;
  if (available < kHeaderSize) return std::nullopt;
  std::uint32_t length = 0;
  std::memcpy(&length, buffer_.data() + consumed_, sizeof length);
  // An incomplete frame stays in the buffer untouched and is read again in full after the next
  // feed.
  if (available - kHeaderSize < length) return std::nullopt;
  const char tag = buffer_[consumed_ + sizeof length];
  std::string_view body(buffer_.data() + consumed_ + kHeaderSize, length);
  std::optional<WorkerMessage> message = decode_body(tag, body);
  if (!message) {
    malformed_ = true;
    return std::nullopt;
  }
  // The read position only advances after a successful decode.
  consumed_ += kHeaderSize + length;
  // Drop what has been read once it outweighs what is left.
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  } else if (consumed_ > 65536 && consumed_ * 2 > buffer_.size()) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  return message;
}

std::uint64_t registry_fingerprint(const std::vector<std::string_view>& names) {
  // Each name after its length, so that no two lists join to the same bytes; made to size once
  // (both processes hash every name of a suite that may hold many thousand).
  std::size_t size = 0;
  for (std::string_view name : names) size += sizeof(std::uint64_t) + name.size();
  std::string joined;
  joined.reserve(size);
  // The order of the names is part of the hashed bytes, so both processes must pass the registry
  // in the same order to get equal fingerprints.
  for (std::string_view name : names) {
    const std::uint64_t length = name.size();
    joined.append(reinterpret_cast<const char*>(&length), sizeof length);
    joined.append(name);
  }
  return siphash13(joined);
}

RUNNER_END_NAMESPACE
