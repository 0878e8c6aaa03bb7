#pragma once

#include "runner/version.h"

// g++ says which sanitizers a build has with macros, clang through __has_feature.
#if defined(__has_feature)
#define RUNNER_HAS_FEATURE(name) __has_feature(name)
#else
#define RUNNER_HAS_FEATURE(name) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || RUNNER_HAS_FEATURE(address_sanitizer)
#define RUNNER_ADDRESS_SANITIZER 1
#else
#define RUNNER_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__) || RUNNER_HAS_FEATURE(thread_sanitizer)
#define RUNNER_THREAD_SANITIZER 1
#else
#define RUNNER_THREAD_SANITIZER 0
#endif

// g++ has no macro for UndefinedBehaviorSanitizer: its sanitized builds here pair it with
// AddressSanitizer.
#if RUNNER_HAS_FEATURE(undefined_behavior_sanitizer) || \
    (!defined(__clang__) && defined(__SANITIZE_ADDRESS__))
#define RUNNER_UNDEFINED_BEHAVIOUR_SANITIZER 1
#else
#define RUNNER_UNDEFINED_BEHAVIOUR_SANITIZER 0
#endif

RUNNER_BEGIN_NAMESPACE

// True in a build with AddressSanitizer or ThreadSanitizer, whose runtimes own thread stacks and
// some fatal signals.
inline constexpr bool kSanitizedBuild = RUNNER_ADDRESS_SANITIZER || RUNNER_THREAD_SANITIZER;

// True in a build with ThreadSanitizer, whose runtime runs a signal's handler at once only while
// the thread is in a call the runtime knows to block.
inline constexpr bool kThreadSanitizerBuild = RUNNER_THREAD_SANITIZER;

// True in a build with UndefinedBehaviorSanitizer, which reports some faults (a division by zero)
// itself before any signal is raised.
inline constexpr bool kUndefinedBehaviourSanitizerBuild = RUNNER_UNDEFINED_BEHAVIOUR_SANITIZER;

RUNNER_END_NAMESPACE
