#include "engine/check/launch.h"

#include <cxxabi.h>
#include <pthread.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "core/clock_wait.h"
#include "core/io_error.h"
#include "core/process_settings.h"
#include "engine/capture/capture.h"
#include "engine/capture/stdio_capture.h"
#include "engine/context/check_context.h"
#include "engine/check/check_entry.h"
#include "engine/context/check_stacks.h"
#include "engine/check/classify_outcome.h"
#include "engine/check/thread_start_guard.h"
#include "engine/fatal/stack_overflow.h"
#include "engine/context/thread_identity.h"
#include "runner/bench.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Everything a check's thread needs. Made by the launching thread and held by it and by the
// check's thread; the last of the two to let go deletes it, normally the launching thread after
// the join, so that a check's thread allocates and frees nothing of its own (a thread's first
// allocation sets up a per-thread cache that its end has to take apart again).
struct CheckJob {
  TestCase test_case;  // keeps the name and body of a check made at run time alive
  bool no_capture = false;
  std::optional<TimeLimits> time_limits;
  std::size_t id = 0;
  std::shared_ptr<CompletionChannel> channel;
  CaptureHandle buffer;
  CheckContextHandle context;
  bool sent = false;
  std::atomic<int> holders{2};
};

// The job is held by the check's thread and by whoever joins it; the last one frees it.
void release_hold(CheckJob* job) {
  if (job->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete job;
}

// The record of a check whose thread was ended by pthread_exit or cancellation.
constexpr const char* kEndedWithoutReturning =
    "the test's thread ended without returning (pthread_exit or cancellation)";

// What the check's thread does: capture on, the body called, its outcome classified and the
// record sent last. Like call_check_body, it
// catches the forced unwind, whose catch clause has no object behind the reference.
__attribute__((no_sanitize("null"))) void run_check_job(CheckJob& job) {
  CaptureHandle buffer = job.buffer;
  if (!job.no_capture) swap_capture(buffer);

  const CaseDescriptor& descriptor = job.test_case.descriptor;
  CheckContext& context = *job.context;
  BodyThreadMark body_thread(context);
  CheckContextHandle outer_context = swap_check_context(job.context);
  SourceLocation declared_at = context.declared_at();
  Bencher once(Bencher::Mode::single);

  std::optional<std::chrono::steady_clock::time_point> start;
  if (job.time_limits) start = std::chrono::steady_clock::now();
  std::optional<PanicPayload> payload;
  try {
    payload = call_check_body(job.test_case.body, once, declared_at);
  } catch (abi::__forced_unwind&) {
    // The thread is ending inside the body; its record must still go out, and the unwinding
    // must go on.
    context.finish();
    restore_standard_streams(buffer.get());
    swap_check_context(std::move(outer_context));
    swap_capture(nullptr);
    job.sent = true;
    job.channel->send(FinishedTest{job.id, descriptor,
                                   TestOutcome::failed_with(kEndedWithoutReturning), std::nullopt,
                                   buffer->take_contents(), {}});
    throw;
  }
  std::optional<Duration> exec_time;
  if (start) exec_time = Duration::from_chrono(std::chrono::steady_clock::now() - *start);
  // A body made at run time is not needed any more.
  job.test_case.body = TestBody();

  // Failures that let the body go on (non-fatal ones, those of threads it started) are all
  // in the output by now; any of them fails the check, whatever the body did.
  int failures = context.finish();
  // What the check did to the process's standard streams ends with it, before its report.
  restore_standard_streams(buffer.get());
  swap_check_context(std::move(outer_context));
  swap_capture(nullptr);
  TestOutcome outcome = failures > 0 ? TestOutcome::failed()
                        : context.skipped()
                            ? TestOutcome::skipped(context.skip_reason())
                            : classify_outcome(descriptor, payload ? &*payload : nullptr,
                                               job.time_limits, exec_time);
  // The panic's own text goes with a plain failure for listeners; the reports do not show it.
  if (outcome.kind == TestOutcome::Kind::failed && payload) {
    outcome.message = payload->is_text() ? payload->message()
                                         : "exception of type " + payload->type_name();
  }
  payload.reset();
  // Uncaptured, what the check printed with C stdio may still wait in the C library's buffer
  // (on a pipe until it is full); it goes out before the check's result.
  if (job.no_capture) {
    fflush(stdout);
    fflush(stderr);
  }
  std::string output = buffer->take_contents();
  // A skipped check is reported as a declared ignore is: no time, no output.
  if (failures == 0 && context.skipped()) {
    exec_time.reset();
    output.clear();
  }
  job.sent = true;
  job.channel->send(
      FinishedTest{job.id, descriptor, std::move(outcome), exec_time, std::move(output), {}});
}

// Runs the job where it is called. True when it ended by an exception that escaped the job
// itself; if that happened before the record went out, a failed record is sent in its place so
// that the scheduler is never left waiting.
__attribute__((no_sanitize("null"))) bool run_job_guarded(CheckJob& job) {
  try {
    run_check_job(job);
    return false;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    if (!job.sent) {
      job.sent = true;
      job.channel->send(FinishedTest{job.id, job.test_case.descriptor, TestOutcome::failed(),
                                     std::nullopt, std::string(), {}});
    }
    return true;
  }
}

void* check_thread_main(void* raw) {
  auto* job = static_cast<CheckJob*>(raw);
  // The operating system keeps 15 bytes of the name; reports use the full one.
  std::string os_name(job->test_case.descriptor.name.substr(0, 15));
  pthread_setname_np(pthread_self(), os_name.c_str());
  set_check_thread_name(job->test_case.descriptor.name);
  prepare_thread_for_overflow_reports();
  bool panicked = run_job_guarded(*job);
  // Empty already unless an exception left the job half-way; the slots have no destructor.
  release_check_context_slot();
  release_capture_slot();
  set_check_thread_name({});
  release_hold(job);
  return panicked ? reinterpret_cast<void*>(1) : nullptr;
}

class PosixCheckThread final : public CheckThread {
 public:
  PosixCheckThread(pthread_t thread, CheckStack* stack, CheckJob* job)
      : thread_(thread), stack_(stack), job_(job) {}
  ~PosixCheckThread() override { detach(); }

  bool join() override {
    if (!joinable_) return panicked_;
    void* result = nullptr;
    pthread_join(thread_, &result);
    joined(result);
    return panicked_;
  }

  bool wait_for_end(std::chrono::milliseconds limit) override {
    if (!joinable_) return true;
    // The join's limit is an instant of the realtime clock.
    const timespec until = to_timespec(std::chrono::system_clock::now().time_since_epoch() + limit);
    void* result = nullptr;
    const int error = pthread_timedjoin_np(thread_, &result, &until);
    if (error == ETIMEDOUT) return false;
    // Any other answer leaves the thread to the plain wait.
    if (error != 0) pthread_join(thread_, &result);
    joined(result);
    return true;
  }

  void detach() override {
    if (!joinable_) return;
    joinable_ = false;
    pthread_detach(thread_);
    abandon_check_stack(stack_);
    release_hold(std::exchange(job_, nullptr));
  }

  // Whatever the check printed, up to its record; empty after a join or detach.
  std::string output_so_far() const override {
    return job_ ? job_->buffer->contents() : std::string();
  }

  const void* check_identity() const override { return job_ ? job_->context.get() : nullptr; }

 private:
  void joined(void* result) {
    joinable_ = false;
    panicked_ = result != nullptr;
    // The thread is gone, and with it every use of its stack.
    give_back_check_stack(stack_);
    release_hold(std::exchange(job_, nullptr));
  }

  pthread_t thread_;
  CheckStack* stack_;
  CheckJob* job_;
  bool joinable_ = true;
  bool panicked_ = false;
};

BenchSamples summarise(const Bencher& bencher) {
  BenchSamples figures;
  std::vector<double> samples(bencher.samples().begin(), bencher.samples().end());
  if (samples.empty()) return figures;
  std::sort(samples.begin(), samples.end());
  std::size_t middle = samples.size() / 2;
  figures.median =
      samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
  figures.deviation = samples.back() - samples.front();
  for (double sample : samples) figures.total += sample;
  if (bencher.bytes() != 0 && figures.median > 0) {
    double bytes_per_second = static_cast<double>(bencher.bytes()) * 1e9 / figures.median;
    figures.mib_per_second = static_cast<std::uint64_t>(bytes_per_second / (1024.0 * 1024.0));
  }
  return figures;
}

// Benchmarks are measured on the calling thread, one at a time, without capture.
void measure_benchmark(std::size_t id, const TestCase& test_case, CompletionChannel& channel) {
  const CaseDescriptor& descriptor = test_case.descriptor;
  std::string declared_file(descriptor.source_file);
  SourceLocation declared_at{declared_file.c_str(),
                             static_cast<std::uint32_t>(descriptor.start_line),
                             static_cast<std::uint32_t>(descriptor.start_column)};
  Bencher bencher(Bencher::Mode::measure);
  auto context = std::make_shared<CheckContext>(std::string(descriptor.name), nullptr,
                                                declared_file, declared_at.line,
                                                declared_at.column, id);
  BodyThreadMark body_thread(*context);
  CheckContextHandle outer_context = swap_check_context(context);
  std::optional<PanicPayload> failure = call_check_body(test_case.body, bencher, declared_at);
  bool failed = context->finish() > 0 || failure;
  swap_check_context(std::move(outer_context));
  TestOutcome outcome = failed               ? TestOutcome::failed()
                        : context->skipped() ? TestOutcome::skipped(context->skip_reason())
                                             : TestOutcome::measured(summarise(bencher));
  channel.send(FinishedTest{id, descriptor, std::move(outcome), std::nullopt, std::string(), {}});
}

// pthread_create with a stack of `size` bytes: a ready stack when there is one (left in
// `stack`), else one of the system's (`stack` stays nullptr). Returns pthread_create's error.
int start_check_thread(pthread_t& thread, std::size_t size, void* (*routine)(void*),
                       void* argument, CheckStack*& stack) {
  pthread_attr_t attributes;
  stack = take_check_stack(size);
  if (stack != nullptr) {
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack->stack, stack->stack_size);
    int error = start_thread_inheriting_nothing(&thread, &attributes, routine, argument);
    pthread_attr_destroy(&attributes);
    if (error == 0) return 0;
    // Whatever a ready stack is refused for is tried with one of the system's.
    give_back_check_stack(stack);
    stack = nullptr;
  }
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, size);
  int error = start_thread_inheriting_nothing(&thread, &attributes, routine, argument);
  pthread_attr_destroy(&attributes);
  return error;
}

}  // namespace

std::unique_ptr<CheckThread> launch_check(LaunchRequest request) {
  // Checks always run in this process; the child-process request is never made here.
  const RunOptions& options = request.options;
  const TestCase& test_case = request.test_case;
  const std::size_t id = request.id;
  std::shared_ptr<CompletionChannel> channel = std::move(request.channel);
  if (request.force_ignore || test_case.descriptor.ignore) {
    channel->send(FinishedTest{id, test_case.descriptor, TestOutcome::ignored(), std::nullopt,
                               std::string(), {}});
    return nullptr;
  }
  if (test_case.body.is_benchmark() && options.include_benchmarks) {
    measure_benchmark(id, test_case, *channel);
    return nullptr;
  }

  auto buffer = std::make_shared<CaptureBuffer>();
  const CaseDescriptor& descriptor = test_case.descriptor;
  auto context = std::make_shared<CheckContext>(
      std::string(descriptor.name), options.no_capture ? nullptr : buffer,
      std::string(descriptor.source_file), static_cast<std::uint32_t>(descriptor.start_line),
      static_cast<std::uint32_t>(descriptor.start_column), id);
  if (descriptor.panic_expectation.kind != PanicExpectation::Kind::none) {
    context->set_expects_panic();
  }
  std::unique_ptr<CheckJob> job(new CheckJob{test_case, options.no_capture, options.time_limits,
                                             id, std::move(channel), std::move(buffer),
                                             std::move(context)});

  pthread_t thread;
  CheckStack* stack = nullptr;
  int error = start_check_thread(thread, process_settings().check_stack_size,
                                 check_thread_main, job.get(), stack);
  if (error == 0) return std::make_unique<PosixCheckThread>(thread, stack, job.release());
  if (error == EAGAIN) {
    // No thread to spare: run it here, without parallelism.
    run_job_guarded(*job);
    return nullptr;
  }
  panic("failed to spawn thread to run test: " + IoError::os(error).display());
}

RUNNER_END_NAMESPACE
