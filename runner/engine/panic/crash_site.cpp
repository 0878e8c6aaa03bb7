#include "engine/panic/crash_site.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>
#include <unwind.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/process_settings.h"
#include "engine/fatal/fault_site.h"
#include "engine/panic/backtrace.h"

#if defined(RUNNER_HAVE_LIBBACKTRACE) && __has_include(<backtrace.h>)
#include <backtrace.h>
#define RUNNER_SOURCE_POSITIONS 1
#endif

#define RUNNER_TEXT(x) RUNNER_TEXT_OF(x)
#define RUNNER_TEXT_OF(x) #x

// Everything here runs in the signal handler of a dying process, on the one thread that reports
// its end: no locks of its own, fixed buffers, and debug information read with the bundled
// reader, which takes its memory straight from the system.
RUNNER_BEGIN_NAMESPACE
namespace {

constexpr std::size_t kMaxFrames = 1024;
// Functions inlined into one frame that are told apart.
constexpr std::size_t kMaxInlined = 8;
// Below this the system maps nothing: a member of a null pointer.
constexpr std::uintptr_t kNearNull = 64 * 1024;

// The library's own sources, as its debug information names them ("runner/" in a build that maps
// its source directory there), and its public headers wherever they are included from.
constexpr std::string_view kThisFile = __FILE__;
constexpr std::string_view kThisFileInLibrary = "engine/panic/crash_site.cpp";
constexpr std::string_view kPublicHeaders = "/include/runner/";
constexpr std::string_view kVersionedNamespace = "runner::" RUNNER_TEXT(RUNNER_ABI_NAMESPACE) "::";

struct Frame {
  std::uintptr_t pc = 0;
  bool exact = false;  // the faulting instruction itself, not a return address
};

struct Symbol {
  const char* function = nullptr;  // as the debug information names it, maybe mangled
  const char* file = nullptr;
  int line = 0;
};

struct FrameInfo {
  Symbol symbols[kMaxInlined];  // innermost first
  std::size_t count = 0;
  const char* module = nullptr;
  const char* symbol = nullptr;  // from the symbol tables
  std::uintptr_t symbol_start = 0;
};

Frame frames[kMaxFrames];

class Out {
 public:
  Out(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}
  void add(std::string_view text) {
    std::size_t n = text.size() < capacity_ - size_ ? text.size() : capacity_ - size_;
    std::memcpy(data_ + size_, text.data(), n);
    size_ += n;
  }
  void add_decimal(std::uint64_t value) {
    char digits[24];
    std::size_t n = 0;
    do {
      digits[sizeof digits - ++n] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    add(std::string_view(digits + sizeof digits - n, n));
  }
  void add_hex(std::uint64_t value) {
    char digits[16];
    std::size_t n = 0;
    do {
      digits[sizeof digits - ++n] = "0123456789abcdef"[value % 16];
      value /= 16;
    } while (value != 0);
    add("0x");
    add(std::string_view(digits + sizeof digits - n, n));
  }
  std::size_t size() const { return size_; }
  // Keeps whole lines only: a report cut short ends where a line ended.
  std::size_t whole_lines() const {
    if (size_ < capacity_) return size_;
    std::size_t end = size_;
    while (end > 0 && data_[end - 1] != '\n') --end;
    return end;
  }

 private:
  char* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

_Unwind_Reason_Code add_frame(_Unwind_Context* context, void* count) {
  auto& n = *static_cast<std::size_t*>(count);
  if (n >= kMaxFrames) return _URC_END_OF_STACK;
  int before_instruction = 0;
  std::uintptr_t pc = _Unwind_GetIPInfo(context, &before_instruction);
  if (pc == 0) return _URC_END_OF_STACK;
  frames[n++] = Frame{pc, before_instruction != 0};
  return _URC_NO_REASON;
}

std::uintptr_t interrupted_pc(const void* context) {
  if (context == nullptr) return 0;
  const auto* registers = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(registers->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(registers->uc_mcontext.pc);
#else
  (void)registers;
  return 0;
#endif
}

// The frames of the interrupted code, innermost first: the handler's own are left out.
std::size_t unwind_interrupted(const void* context, std::size_t* first) {
  std::size_t count = 0;
  _Unwind_Backtrace(add_frame, &count);
  const std::uintptr_t pc = interrupted_pc(context);
  *first = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (frames[i].exact && (pc == 0 || frames[i].pc == pc)) {
      *first = i;
      break;
    }
  }
  return count;
}

// The address to look up: the call before a return address.
std::uintptr_t lookup_pc(const Frame& frame) {
  return frame.exact ? frame.pc : frame.pc - 1;
}

#ifdef RUNNER_SOURCE_POSITIONS

backtrace_state* debug_info = nullptr;

void ignore_error(void*, const char*, int) {}

int add_symbol(void* data, std::uintptr_t, const char* file, int line, const char* function) {
  auto* info = static_cast<FrameInfo*>(data);
  if (file == nullptr && function == nullptr) return 0;
  if (info->count < kMaxInlined) info->symbols[info->count++] = Symbol{function, file, line};
  return 0;
}

void add_symbol_table_entry(void* data, std::uintptr_t, const char* name, std::uintptr_t start,
                            std::uintptr_t) {
  auto* info = static_cast<FrameInfo*>(data);
  if (info->symbol == nullptr) info->symbol = name;
  if (info->symbol_start == 0) info->symbol_start = start;
}

#endif

FrameInfo look_up(const Frame& frame) {
  FrameInfo info;
  const std::uintptr_t pc = lookup_pc(frame);
  Dl_info found{};
  if (dladdr(reinterpret_cast<void*>(pc), &found) != 0) {
    info.module = found.dli_fname;
    info.symbol = found.dli_sname;
    info.symbol_start = reinterpret_cast<std::uintptr_t>(found.dli_saddr);
  }
#ifdef RUNNER_SOURCE_POSITIONS
  // Created on the first crash: one mapping, no reading until a frame is looked up.
  if (debug_info == nullptr) debug_info = backtrace_create_state(nullptr, 0, ignore_error, nullptr);
  if (debug_info != nullptr) {
    backtrace_pcinfo(debug_info, pc, add_symbol, ignore_error, &info);
    if (info.symbol == nullptr || info.symbol_start == 0) {
      backtrace_syminfo(debug_info, pc, add_symbol_table_entry, ignore_error, &info);
    }
  }
#endif
  return info;
}

bool starts_with(const char* text, std::string_view prefix) {
  return text != nullptr && std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

bool in_c_library(const FrameInfo& info) {
  if (info.module == nullptr) return false;
  const char* base = std::strrchr(info.module, '/');
  base = base == nullptr ? info.module : base + 1;
  // A sanitizer's runtime stands in for the C library's functions it intercepts (abort, ...).
  for (std::string_view name : {"libc.so", "libc-", "libm.so", "libpthread", "ld-linux",
                                "libasan.so", "libtsan.so", "libubsan.so", "liblsan.so"}) {
    if (starts_with(base, name)) return true;
  }
  return false;
}

bool runner_file(const char* file) {
  static_assert(kThisFile.ends_with(kThisFileInLibrary));
  constexpr std::string_view root = kThisFile.substr(0, kThisFile.size() - kThisFileInLibrary.size());
  if (starts_with(file, root)) return true;
  return file != nullptr && std::strstr(file, kPublicHeaders.data()) != nullptr;
}

// Writes a function's name readably. Demangling takes memory from the allocator: a crash inside
// it may hang here, which the report's time limit ends.
void add_function(Out& out, const char* name) {
  if (name == nullptr || *name == '\0') {
    out.add("<unknown>");
    return;
  }
  int status = -1;
  char* plain = starts_with(name, "_Z") ? abi::__cxa_demangle(name, nullptr, nullptr, &status)
                                        : nullptr;
  std::string_view text = status == 0 && plain != nullptr ? plain : name;
  // Names of the library are written without its version namespace.
  for (std::size_t at; (at = text.find(kVersionedNamespace)) != std::string_view::npos;) {
    out.add(text.substr(0, at + 8));
    text.remove_prefix(at + kVersionedNamespace.size());
  }
  out.add(text);
  std::free(plain);
}

bool runner_symbol(const char* name) {
  if (name == nullptr) return false;
  // "_ZN6runner4v0_1..." and the like: the library's own functions.
  char prefix[64];
  constexpr std::string_view ns = RUNNER_TEXT(RUNNER_ABI_NAMESPACE);
  static_assert(ns.size() < 10);
  Out out(prefix, sizeof prefix);
  out.add("6runner");
  out.add_decimal(ns.size());
  out.add(ns);
  out.add(std::string_view("", 1));
  return std::strstr(name, prefix) != nullptr;
}

void add_position(Out& out, const Symbol& symbol) {
  out.add(symbol.file);
  if (symbol.line > 0) {
    out.add(":");
    out.add_decimal(static_cast<std::uint64_t>(symbol.line));
  }
}

// "  at FILE:LINE in FUNCTION" for the innermost frame of the check's own code with a source
// position; without one, "  in FUNCTION+0xOFFSET" for the innermost such frame.
void add_where(Out& out, std::size_t first, std::size_t count) {
  bool have_fallback = false;
  FrameInfo fallback;
  std::uintptr_t fallback_pc = 0;
  for (std::size_t i = first; i < count; ++i) {
    const FrameInfo info = look_up(frames[i]);
    if (in_c_library(info)) continue;
    for (std::size_t s = 0; s < info.count; ++s) {
      const Symbol& symbol = info.symbols[s];
      if (symbol.file == nullptr || runner_file(symbol.file)) continue;
      out.add("  at ");
      add_position(out, symbol);
      out.add(" in ");
      add_function(out, symbol.function != nullptr ? symbol.function : info.symbol);
      out.add("\n");
      return;
    }
    const bool runner = info.count > 0 ? runner_file(info.symbols[0].file)
                                       : runner_symbol(info.symbol);
    if (!have_fallback && !runner && (info.symbol != nullptr || info.module != nullptr)) {
      have_fallback = true;
      fallback = info;
      fallback_pc = frames[i].pc;
    }
  }
  if (!have_fallback) return;
  out.add("  in ");
  if (fallback.symbol != nullptr) {
    add_function(out, fallback.symbol);
  } else {
    out.add(fallback.module);
  }
  if (fallback.symbol_start != 0 && fallback_pc >= fallback.symbol_start) {
    out.add("+");
    out.add_hex(fallback_pc - fallback.symbol_start);
  }
  out.add("\n");
}

// "  address 0x10 (near null)" for a memory fault.
void add_address(Out& out, const FaultSite& site) {
  if ((site.signal != SIGSEGV && site.signal != SIGBUS) || site.info == nullptr ||
      site.info->si_code <= 0) {
    return;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(site.info->si_addr);
  out.add("  address ");
  out.add_hex(address);
  std::string_view what;
  if (site.stack_overflow) {
    what = "stack guard page";
  } else if (site.signal == SIGSEGV && address < kNearNull) {
    what = "near null";
  } else if (site.signal == SIGSEGV && site.info->si_code == SEGV_MAPERR) {
    what = "not mapped";
  } else if (site.signal == SIGSEGV && site.info->si_code == SEGV_ACCERR) {
    what = "mapped, but not for this access";
  } else if (site.signal == SIGBUS && site.info->si_code == BUS_ADRALN) {
    what = "misaligned";
  } else if (site.signal == SIGBUS && site.info->si_code == BUS_ADRERR) {
    what = "past the end of what its mapping holds";
  }
  if (!what.empty()) {
    out.add(" (");
    out.add(what);
    out.add(")");
  }
  out.add("\n");
}

void add_entry(Out& out, std::size_t number, const FrameInfo& info) {
  std::size_t shown = info.count > 0 ? info.count : 1;
  for (std::size_t s = 0; s < shown; ++s) {
    if (s == 0) {
      char digits[24];
      Out n(digits, sizeof digits);
      n.add_decimal(number);
      for (std::size_t pad = n.size(); pad < 4; ++pad) out.add(" ");
      out.add(std::string_view(digits, n.size()));
      out.add(": ");
    } else {
      out.add("      ");
    }
    const Symbol symbol = info.count > 0 ? info.symbols[s] : Symbol{};
    // The symbol table knows functions the debug information may not.
    const char* function = symbol.function;
    if (function == nullptr && s + 1 == shown) function = info.symbol;
    add_function(out, function);
    out.add("\n");
    if (symbol.file != nullptr) {
      out.add("             at ");
      add_position(out, symbol);
      out.add("\n");
    }
  }
}

// The crashing thread's stack in the form of a panic's backtrace: the brief one from the faulting
// frame of the check's own code to the function that called the check's body.
void add_backtrace(Out& out, BacktraceStyle style, std::size_t first, std::size_t count) {
  out.add("stack backtrace:\n");
  std::size_t number = 0;
  if (style == BacktraceStyle::full) {
    for (std::size_t i = first; i < count; ++i) add_entry(out, number++, look_up(frames[i]));
    return;
  }
  const std::size_t limit = count - first < kBriefFrameLimit ? count : first + kBriefFrameLimit;
  bool leading = true;
  for (std::size_t i = first; i < limit; ++i) {
    const FrameInfo info = look_up(frames[i]);
    if (role_of_function(reinterpret_cast<const void*>(info.symbol_start)) ==
        FrameRole::check_entry) {
      break;
    }
    // abort() and raise() are how the check crashed, not where.
    if (leading && in_c_library(info)) continue;
    leading = false;
    add_entry(out, number++, info);
  }
  out.add(
      "note: Some details are omitted, run with `TEST_BACKTRACE=full` for a verbose backtrace.\n");
}

std::size_t write_crash_site(const FaultSite& site, char* buffer, std::size_t capacity) {
  Out out(buffer, capacity);
  std::size_t first = 0;
  const std::size_t count = unwind_interrupted(site.context, &first);
  add_where(out, first, count);
  add_address(out, site);
  const BacktraceStyle style = process_settings().backtrace;
  if (style == BacktraceStyle::brief || style == BacktraceStyle::full) {
    add_backtrace(out, style, first, count);
  }
  return out.whole_lines();
}

}  // namespace

void install_crash_site_report() {
  set_fault_site_writer(write_crash_site);
}

RUNNER_END_NAMESPACE
