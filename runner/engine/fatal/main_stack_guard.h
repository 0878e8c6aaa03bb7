#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Finds, in the text of /proc/self/maps fed in pieces of any size, the mapping that holds one
// address and the end of the mapping listed before it. Allocates nothing and calls nothing, so
// a signal handler can use it.
class MapsScanner {
 public:
  explicit MapsScanner(std::uintptr_t address) : address_(address) {}

  // True once the mapping has been found; later text is ignored.
  bool feed(const char* text, std::size_t size);

  bool found() const { return found_; }
  std::uintptr_t end() const { return end_; }
  // 0 when the mapping is the first one listed.
  std::uintptr_t previous_end() const { return previous_end_; }

 private:
  std::uintptr_t address_;
  std::uintptr_t from_ = 0;
  std::uintptr_t to_ = 0;
  std::uintptr_t last_to_ = 0;
  std::uintptr_t end_ = 0;
  std::uintptr_t previous_end_ = 0;
  int field_ = 0;  // 0: start address, 1: end address, 2: the rest of the line
  bool found_ = false;
};

// The lowest address the main thread's stack may grow to: its mapping's end less the stack
// limit (a page multiple), but not below the mapping before it.
std::uintptr_t main_stack_low(std::uintptr_t end, std::uintptr_t previous_end,
                              std::uint64_t stack_limit, std::size_t page_size);

// The lowest address of the main thread's stack, looked up only when a fault needs it:
// `on_stack` is any address inside that stack. Uses system calls only, so a signal handler may
// call it. 0 when it cannot be found.
std::uintptr_t find_main_stack_low(std::uintptr_t on_stack);

RUNNER_END_NAMESPACE
