/*
 * Turns the calling thread's return addresses, taken with backtrace(), into frames and formats
 * them as text. dladdr supplies exported names, and with libbacktrace the full symbol table and
 * debug information add other names and file and line positions, several per frame when calls were
 * inlined. Each frame is tagged by its function's start address as a panic entry, a check entry or
 * ordinary. The full style prints every frame, and the brief style prints only the stretch between
 * the panic machinery and the check's caller.
 */
#include "engine/panic/backtrace.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "core/text.h"
#include "engine/check/check_entry.h"
#include "core/demangle.h"
#include "core/panic.h"
#include "engine/check/thread_start_guard.h"
#include "runner/assert.h"
#include "runner/panic.h"

#if defined(RUNNER_HAVE_LIBBACKTRACE) && __has_include(<backtrace.h>)
#include <backtrace.h>
#define RUNNER_SOURCE_POSITIONS 1
#endif

RUNNER_BEGIN_NAMESPACE
namespace {

std::string demangle(const char* name) {
  // An empty result prints later as "<unknown>".
  if (name == nullptr || *name == '\0') return {};
  return demangled_name(name);
}


#ifdef RUNNER_SOURCE_POSITIONS

// libbacktrace errors are dropped; missing information just leaves fields empty.
void ignore_error(void*, const char*, int) {}

backtrace_state* debug_info() {
  // Threaded, created once; it reads the program's own debug information lazily.
  static backtrace_state* state = backtrace_create_state(nullptr, 1, ignore_error, nullptr);
  // Null when creation failed; every caller checks before use.
  return state;
}

int add_position(void* data, std::uintptr_t, const char* file, int line, const char* function) {
  // Returning 0 lets libbacktrace go on to the next inlined function.
  if (file == nullptr && function == nullptr) return 0;
  auto* symbols = static_cast<std::vector<FrameSymbol>*>(data);
  FrameSymbol symbol;
  symbol.function = demangle(function);
  if (file != nullptr) symbol.file = file;
  // A non-positive line becomes 0, which append_entry treats as unknown and leaves out.
  symbol.line = line > 0 ? static_cast<std::uint32_t>(line) : 0;
  symbols->push_back(std::move(symbol));
  return 0;
}

struct TableEntry {
  const char* name = nullptr;
  std::uintptr_t start = 0;
};

void add_table_entry(void* data, std::uintptr_t, const char* name, std::uintptr_t start,
                     std::uintptr_t) {
  auto* entry = static_cast<TableEntry*>(data);
  entry->name = name;
  entry->start = start;
}

#endif

StackFrame resolve(void* return_address) {
  StackFrame frame;
  // A return address points after the call; the call itself is one byte before.
  auto pc = reinterpret_cast<std::uintptr_t>(return_address) - 1;
  Dl_info info{};
  bool found = dladdr(reinterpret_cast<void*>(pc), &info) != 0;
  // The dynamic symbol table holds exported functions only; the program's full one the rest.
  const char* name = found ? info.dli_sname : nullptr;
  const void* start = found ? info.dli_saddr : nullptr;
#ifdef RUNNER_SOURCE_POSITIONS
  // The symbol table is asked only for what dladdr could not give.
  if ((start == nullptr || name == nullptr) && debug_info() != nullptr) {
    TableEntry entry;
    backtrace_syminfo(debug_info(), pc, add_table_entry, ignore_error, &entry);
    if (start == nullptr) start = reinterpret_cast<const void*>(entry.start);
    if (name == nullptr) name = entry.name;
  }
  if (debug_info() != nullptr) {
    backtrace_pcinfo(debug_info(), pc, add_position, ignore_error, &frame.symbols);
  }
#endif
  // A frame gets a role only when its start address equals one of the listed functions' addresses
  // exactly.
  frame.role = role_of_function(start);
  // Every frame holds at least one symbol, so it prints as at least one line.
  if (frame.symbols.empty()) frame.symbols.push_back(FrameSymbol{});
  // The symbol table knows functions the debug information may not (line tables alone name
  // none), or the other way round.
  if (frame.symbols.back().function.empty()) frame.symbols.back().function = demangle(name);
  return frame;
}

// Number 7 gives "   7: name", inlined callers follow indented by 6, and positions are indented by
// 13 as "at file:line:column".
void append_entry(std::string& out, std::size_t number, const StackFrame& frame) {
  bool first = true;
  for (const FrameSymbol& symbol : frame.symbols) {
    if (first) {
      std::string digits = std::to_string(number);
      if (digits.size() < 4) out.append(4 - digits.size(), ' ');
      out += digits;
      out += ": ";
      first = false;
    } else {
      out.append(6, ' ');
    }
    out += symbol.function.empty() ? "<unknown>" : symbol.function;
    out += '\n';
    if (!symbol.file.empty()) {
      out.append(13, ' ');
      out += "at ";
      out += symbol.file;
      if (symbol.line != 0) {
        out += ':' + std::to_string(symbol.line);
        if (symbol.column != 0) out += ':' + std::to_string(symbol.column);
      }
      out += '\n';
    }
  }
}

void append_omitted(std::string& out, std::size_t count) {
  // A count of 1 gives "      [... omitted 1 frame ...]".
  out += "      [... omitted " + std::to_string(count) + (count == 1 ? " frame" : " frames") +
         " ...]\n";
}

}  // namespace

FrameRole role_of_function(const void* function_start) {
  if (function_start == nullptr) return FrameRole::ordinary;
  if (function_start == reinterpret_cast<const void*>(&detail::panic_with_payload) ||
      function_start == reinterpret_cast<const void*>(&detail::take_escaped_panic) ||
      function_start == reinterpret_cast<const void*>(&detail::report_nonfatal_failure)) {
    return FrameRole::panic_entry;
  }
  if (function_start == reinterpret_cast<const void*>(&call_check_body) ||
      function_start == reinterpret_cast<const void*>(&run_started_thread)) {
    return FrameRole::check_entry;
  }
  return FrameRole::ordinary;
}

BacktraceStyle configured_backtrace_style() {
  return process_settings().backtrace;
}

std::vector<StackFrame> capture_stack(std::size_t limit) {
  std::vector<void*> addresses(limit);
  int count = ::backtrace(addresses.data(), static_cast<int>(limit));
  std::vector<StackFrame> frames;
  frames.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) frames.push_back(resolve(addresses[static_cast<std::size_t>(i)]));
  return frames;
}

std::string format_backtrace(const std::vector<StackFrame>& frames, BacktraceStyle style) {
  std::string out = "stack backtrace:\n";
  if (style == BacktraceStyle::full) {
    for (std::size_t i = 0; i < frames.size(); ++i) append_entry(out, i, frames[i]);
    return out;
  }
  // A brief backtrace looks at no more than kBriefFrameLimit (101) frames, so deeper panic entries
  // are never seen.
  std::size_t limit = std::min(frames.size(), kBriefFrameLimit);
  bool has_panic_entry = false;
  for (std::size_t i = 0; i < limit; ++i)
    has_panic_entry |= frames[i].role == FrameRole::panic_entry;
  // Frames inward of the panic machinery are dropped silently; a run of frames left out
  // between two shown stretches (a check entry followed by another panic entry) is counted.
  bool showing = !has_panic_entry;
  std::size_t shown = 0;
  std::size_t left_out = 0;
  for (std::size_t i = 0; i < limit; ++i) {
    const StackFrame& frame = frames[i];
    // The entry frames themselves are never printed.
    if (frame.role == FrameRole::panic_entry) {
      showing = true;
      continue;
    }
    if (frame.role == FrameRole::check_entry) {
      showing = false;
      continue;
    }
    if (!showing) {
      // Frames are counted only after something was shown. For the roles [A, panic, B, check, D,
      // E], A is dropped, B prints as 0, and D and E are counted but never reported, because the
      // omitted marker is written only before a later shown frame.
      if (shown > 0) ++left_out;
      continue;
    }
    if (left_out > 0) {
      append_omitted(out, left_out);
      left_out = 0;
    }
    // Entries are numbered by how many were shown, not by their stack position.
    append_entry(out, shown++, frame);
  }
  // The hint is added in brief style even when no frame was left out.
  out +=
      "note: Some details are omitted, run with `TEST_BACKTRACE=full` for a verbose backtrace.\n";
  return out;
}

RUNNER_END_NAMESPACE
