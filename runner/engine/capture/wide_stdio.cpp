// Wide C stdio (wprintf, fputws, putwc, ...) on a captured standard stream. The streams that
// route stdout and stderr per thread are byte streams, which the C library refuses wide output
// on (the call fails and the text is lost), and std::wcout writes with putwc to the stream
// stdout was before the run. So the wide output functions are replaced by versions that, on a
// thread whose output is captured, turn the text into multibyte characters of the current
// locale and add it to the capture, as narrow output is; everywhere else they forward to the
// next definition, on the stream a router stands for. Like the exit guard, only programs that
// link the engine get it.
#undef _FORTIFY_SOURCE  // the fortified headers define some of these functions inline

#include "engine/capture/wide_stdio.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <cerrno>
#include <string>

#include "engine/capture/capture.h"
#include "engine/capture/stdio_capture.h"

RUNNER_BEGIN_NAMESPACE
namespace {

template <class Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The standard stream (1 or 2) that `stream` is when the calling thread captures it, else -1.
int captured_here(FILE* stream) {
  const int fd = captured_standard_fd(stream);
  return fd >= 0 && current_capture() != nullptr ? fd : -1;
}

enum class Routed { captured, elsewhere };

// Adds `count` wide characters to the calling thread's capture as multibyte text of the current
// locale, or sends them where the check's fclose or freopen of standard stream `fd` left it, as
// narrow text is. A character without a multibyte form is written as '?', as the C library's
// own wide streams write it, so no text is lost.
Routed capture_wide(int fd, const wchar_t* text, std::size_t count) {
  const int saved_errno = errno;
  std::string bytes;
  bytes.reserve(count);
  mbstate_t state{};
  char character[MB_LEN_MAX];
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = wcrtomb(character, text[i], &state);
    if (length == static_cast<std::size_t>(-1)) {
      bytes.push_back('?');
      state = mbstate_t{};
      continue;
    }
    bytes.append(character, length);
  }
  errno = saved_errno;
  return append_standard_stream_text(fd, bytes) ? Routed::captured : Routed::elsewhere;
}

using FputwcFunction = wint_t (*)(wchar_t, FILE*);
using FputwsFunction = int (*)(const wchar_t*, FILE*);
using VfwprintfFunction = int (*)(FILE*, const wchar_t*, va_list);
using VfwprintfChkFunction = int (*)(FILE*, int, const wchar_t*, va_list);

wint_t put_wide_character(FputwcFunction next, wchar_t character, FILE* stream) {
  if (const int fd = captured_here(stream); fd >= 0) {
    switch (capture_wide(fd, &character, 1)) {
      case Routed::captured:
        return static_cast<wint_t>(character);
      case Routed::elsewhere:
        break;
    }
  }
  if (next == nullptr) return WEOF;
  return next(character, stream_behind(stream));
}

int put_wide_text(FputwsFunction next, const wchar_t* text, FILE* stream) {
  if (const int fd = captured_here(stream); fd >= 0) {
    switch (capture_wide(fd, text, wcslen(text))) {
      case Routed::captured:
        return 1;
      case Routed::elsewhere:
        break;
    }
  }
  if (next == nullptr) return -1;
  return next(text, stream_behind(stream));
}

// Formats with `format_to` into memory first: the arguments can be read only once, and the
// text may still have to go to the real stream.
template <class Format>
int print_wide(FILE* stream, Format format_to) {
  const int fd = captured_here(stream);
  if (fd < 0) return format_to(stream_behind(stream));
  wchar_t* text = nullptr;
  std::size_t length = 0;
  FILE* memory = open_wmemstream(&text, &length);
  if (memory == nullptr) return -1;
  const int printed = format_to(memory);
  const bool flushed = fclose(memory) == 0;
  int result = printed;
  if (printed >= 0 && !flushed) result = -1;
  if (result >= 0) {
    switch (capture_wide(fd, text, length)) {
      case Routed::captured:
        break;
      case Routed::elsewhere: {
        static const auto next = next_definition<FputwsFunction>("fputws");
        if (next == nullptr || next(text, stream_behind(stream)) < 0) result = -1;
        break;
      }
    }
  }
  const int saved_errno = errno;
  free(text);
  errno = saved_errno;
  return result;
}

int vfwprintf_routed(FILE* stream, const wchar_t* format, va_list arguments) {
  static const auto next = next_definition<VfwprintfFunction>("vfwprintf");
  if (next == nullptr) return -1;
  va_list copy;
  va_copy(copy, arguments);
  const int result = print_wide(stream, [&](FILE* to) { return next(to, format, copy); });
  va_end(copy);
  return result;
}

int vfwprintf_chk_routed(FILE* stream, int flag, const wchar_t* format, va_list arguments) {
  static const auto next = next_definition<VfwprintfChkFunction>("__vfwprintf_chk");
  if (next == nullptr) return -1;
  va_list copy;
  va_copy(copy, arguments);
  const int result = print_wide(stream, [&](FILE* to) { return next(to, flag, format, copy); });
  va_end(copy);
  return result;
}

}  // namespace

const bool kWideStdioLinked = true;

RUNNER_END_NAMESPACE

extern "C" {

wint_t fputwc(wchar_t character, FILE* stream) {
  static const auto next = runner::next_definition<runner::FputwcFunction>("fputwc");
  return runner::put_wide_character(next, character, stream);
}

wint_t putwc(wchar_t character, FILE* stream) {
  static const auto next = runner::next_definition<runner::FputwcFunction>("putwc");
  return runner::put_wide_character(next, character, stream);
}

wint_t putwchar(wchar_t character) {
  static const auto next = runner::next_definition<runner::FputwcFunction>("fputwc");
  return runner::put_wide_character(next, character, stdout);
}

wint_t fputwc_unlocked(wchar_t character, FILE* stream) {
  static const auto next = runner::next_definition<runner::FputwcFunction>("fputwc_unlocked");
  return runner::put_wide_character(next, character, stream);
}

wint_t putwc_unlocked(wchar_t character, FILE* stream) {
  static const auto next = runner::next_definition<runner::FputwcFunction>("putwc_unlocked");
  return runner::put_wide_character(next, character, stream);
}

wint_t putwchar_unlocked(wchar_t character) {
  static const auto next = runner::next_definition<runner::FputwcFunction>("fputwc_unlocked");
  return runner::put_wide_character(next, character, stdout);
}

int fputws(const wchar_t* text, FILE* stream) {
  static const auto next = runner::next_definition<runner::FputwsFunction>("fputws");
  return runner::put_wide_text(next, text, stream);
}

int fputws_unlocked(const wchar_t* text, FILE* stream) {
  static const auto next = runner::next_definition<runner::FputwsFunction>("fputws_unlocked");
  return runner::put_wide_text(next, text, stream);
}

int vfwprintf(FILE* stream, const wchar_t* format, va_list arguments) {
  return runner::vfwprintf_routed(stream, format, arguments);
}

int vwprintf(const wchar_t* format, va_list arguments) {
  return runner::vfwprintf_routed(stdout, format, arguments);
}

int fwprintf(FILE* stream, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = runner::vfwprintf_routed(stream, format, arguments);
  va_end(arguments);
  return result;
}

int wprintf(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = runner::vfwprintf_routed(stdout, format, arguments);
  va_end(arguments);
  return result;
}

// The forms _FORTIFY_SOURCE compiles the calls above into.
int __vfwprintf_chk(FILE* stream, int flag, const wchar_t* format, va_list arguments) {
  return runner::vfwprintf_chk_routed(stream, flag, format, arguments);
}

int __vwprintf_chk(int flag, const wchar_t* format, va_list arguments) {
  return runner::vfwprintf_chk_routed(stdout, flag, format, arguments);
}

int __fwprintf_chk(FILE* stream, int flag, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = runner::vfwprintf_chk_routed(stream, flag, format, arguments);
  va_end(arguments);
  return result;
}

int __wprintf_chk(int flag, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = runner::vfwprintf_chk_routed(stdout, flag, format, arguments);
  va_end(arguments);
  return result;
}

}  // extern "C"
