// Threads a check starts print into the check's captured output and count their failures against
// it: pthread_create is replaced by one that hands the parent's capture buffer and check to the
// new thread, then forwards to the next definition (the C library's, or a sanitizer's that wraps
// it). The fuzz targets, whose sanitizer runtime is linked statically, do not link the engine
// and so never get it.
#include "engine/check/thread_start_guard.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <new>

#include "core/panic.h"
#include "core/panic_hook.h"
#include "engine/capture/capture.h"
#include "engine/context/check_context.h"
#include "engine/fatal/stack_overflow.h"

// A sanitizer runtime's own pthread_create; absent (null) in a build without one.
extern "C" [[gnu::weak]] int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*,
                                                          void* (*)(void*), void*);

RUNNER_BEGIN_NAMESPACE
namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateFunction next_create() {
  static std::atomic<CreateFunction> next{nullptr};
  CreateFunction found = next.load(std::memory_order_acquire);
  if (found == nullptr) {
    // A sanitizer runtime linked into the executable offers its pthread_create as a weak
    // definition, which this one replaces: the next one is then its own, not the C library's
    // (a thread it does not know of breaks its reports).
    found = __interceptor_pthread_create != nullptr
                ? __interceptor_pthread_create
                : reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    next.store(found, std::memory_order_release);
  }
  return found;
}

struct StartRecord {
  void* (*routine)(void*);
  void* argument;
  CaptureHandle capture;
  CheckContextHandle check;
};

// Empties the slots of a started thread at its end, among its other thread-local destructors
// (the last of them: it is made before the routine runs), also when the thread ends by
// pthread_exit or cancellation.
struct InheritedSlots {
  ~InheritedSlots() {
    release_check_context_slot();
    release_capture_slot();
  }
};

void* start_guarded_thread(void* raw) {
  auto* record = static_cast<StartRecord*>(raw);
  void* (*routine)(void*) = record->routine;
  void* argument = record->argument;
  if (record->capture || record->check) {
    thread_local InheritedSlots inherited;
    (void)inherited;
  }
  if (record->capture) swap_capture(std::move(record->capture));
  bool in_check = record->check != nullptr;
  if (in_check) swap_check_context(std::move(record->check));
  delete record;
  prepare_thread_for_overflow_reports();
  if (!in_check) return routine(argument);
  void* result = run_started_thread(routine, argument);
  swap_check_context(nullptr);
  return result;
}

}  // namespace

[[gnu::noinline]] void* run_started_thread(void* (*routine)(void*), void* argument) {
  try {
    return routine(argument);
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must pass
  } catch (...) {
    // A runner panic was reported when raised; anything else is reported now, at the check's
    // declared position (where it was thrown is not known any more).
    CheckContextHandle context = current_check_context();
    detail::take_escaped_panic(context ? context->declared_at() : kUnknownLocation);
    return nullptr;
  }
}

int start_thread_inheriting_nothing(pthread_t* thread, const pthread_attr_t* attributes,
                                    void* (*routine)(void*), void* argument) {
  if (current_capture() || check_context_of_this_thread()) {
    return pthread_create(thread, attributes, routine, argument);
  }
  CreateFunction create = next_create();
  if (create == nullptr) return EAGAIN;
  return create(thread, attributes, routine, argument);
}

RUNNER_END_NAMESPACE

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) {
  runner::CreateFunction create = runner::next_create();
  if (create == nullptr) return EAGAIN;
  auto* record = new (std::nothrow) runner::StartRecord{
      routine, argument, runner::current_capture(), runner::current_check_context()};
  if (record == nullptr) return EAGAIN;
  int result = create(thread, attributes, runner::start_guarded_thread, record);
  if (result != 0) delete record;
  return result;
}

RUNNER_BEGIN_NAMESPACE
const bool kThreadStartGuardLinked = true;
RUNNER_END_NAMESPACE
