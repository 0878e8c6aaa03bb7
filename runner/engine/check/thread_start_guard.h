#pragma once

#include <pthread.h>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// True when this build replaces pthread_create so that every new thread starts with its
// parent's capture buffer and check (std::thread, std::jthread and std::async all end up
// there). Referenced from start-up code so that the replacement is always linked in.
extern const bool kThreadStartGuardLinked;

// pthread_create for a thread that sets up its own capture and check (a check's thread): when
// the calling thread has neither to hand over, the thread starts without the guard's start
// record, as the guard would have started it.
int start_thread_inheriting_nothing(pthread_t* thread, const pthread_attr_t* attributes,
                                    void* (*routine)(void*), void* argument);

// Runs the start routine of a thread that a check started. A panic or an exception that
// escapes it ends that thread only: it is reported and counted against the check (or, once the
// check is over, against the run), and the thread ends as if the routine returned nothing.
// Never inlined: its frame is where a started thread's own frames begin in a backtrace.
void* run_started_thread(void* (*routine)(void*), void* argument);

RUNNER_END_NAMESPACE
