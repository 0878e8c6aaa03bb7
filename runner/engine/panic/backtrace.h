#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// How much of the stack a panic report shows. `none`: nothing at all; `off`: only the one-time
// hint how to get a backtrace; `brief`: the frames of the check itself; `full`: every frame.
enum class BacktraceStyle { none, off, brief, full };

// TEST_BACKTRACE: absent or "0" -> off (the one-time hint only); "full" -> full; anything else
// (even "") -> brief. `none` is for panics that forbid a backtrace.
BacktraceStyle backtrace_style_from_setting(std::optional<std::string_view> setting);
// The style of TEST_BACKTRACE, read on first use and kept for the life of the process.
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
