#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A check thread's stack made ready once and used by one thread after another: the thread's
// stack above an inaccessible guard, and below that an alternate signal stack with a guard of
// its own. Reusing it saves the mapping, the guard and the release advice the system's thread
// stacks cost at every start and end.
struct CheckStack {
  char* mapping = nullptr;  // the whole mapping, lowest address first
  std::size_t mapping_size = 0;
  char* alt_stack = nullptr;  // usable alternate signal stack
  std::size_t alt_stack_size = 0;
  char* stack = nullptr;  // lowest usable byte of the thread's stack (up to a page above the guard)
  std::size_t stack_size = 0;
  std::uintptr_t guard_low = 0;  // the thread stack's guard page
};

// A ready stack of at least `size` usable bytes, or nullptr (no memory, or a build whose
// sanitizer manages thread stacks itself): then the system's stacks are used.
CheckStack* take_check_stack(std::size_t size);

// The thread that used `stack` has been joined: the next check may use it.
void give_back_check_stack(CheckStack* stack);

// The thread that uses `stack` runs on unobserved: its stack is never used again.
void abandon_check_stack(CheckStack* stack);

// An alternate signal stack of alt_stack_size() usable bytes (above a guard page) for a thread
// on one of the system's stacks, or nullptr; given back when the thread ends.
char* take_alt_stack();
void give_back_alt_stack(char* stack);
std::size_t alt_stack_size();

// The ready stack the calling thread runs on, or nullptr.
const CheckStack* current_check_stack();

RUNNER_END_NAMESPACE
