#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process_settings.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The style TEST_BACKTRACE asked for (see core/process_settings.h).
BacktraceStyle configured_backtrace_style();

// One function at a frame's address; a frame holds several when calls were inlined into it,
// the innermost first.
struct FrameSymbol {
  std::string function;  // empty when unknown
  std::string file;      // empty when unknown
  std::uint32_t line = 0;
  std::uint32_t column = 0;  // 0 when unknown
};

// Where a brief backtrace starts and stops: frames outward of the panic machinery's entry and
// inward of the function that calls a check's body.
enum class FrameRole { ordinary, panic_entry, check_entry };

// The role of the function that starts at `function_start` (null: unknown). Safe in a signal
// handler.
FrameRole role_of_function(const void* function_start);

struct StackFrame {
  FrameRole role = FrameRole::ordinary;
  std::vector<FrameSymbol> symbols;
};

// A brief backtrace looks at no more frames than this.
inline constexpr std::size_t kBriefFrameLimit = 101;

// The calling thread's stack, innermost first, at most `limit` frames.
std::vector<StackFrame> capture_stack(std::size_t limit);

// "stack backtrace:\n" and the entries; `brief` keeps only the check's own frames, marks each run
// of left-out frames among them and ends with a hint how to see everything.
std::string format_backtrace(const std::vector<StackFrame>& frames, BacktraceStyle style);

RUNNER_END_NAMESPACE
