#pragma once

// Context shown with failures: each line lives until the end of the block that declares it, on
// the thread that declares it, and every failure report raised meanwhile on that thread lists
// the lines, innermost last:
//   for (int i = 0; i < n; ++i) {
//     RUNNER_INFO("row " << i << " of " << n);
//     RUNNER_CAPTURE(rows[i].name);   // shows `rows[i].name := "..."`
//     RUNNER_EXPECT(parse(rows[i]) == expected[i]);
//   }
// A passing check only links each line in and out: nothing is formatted until a failure
// report asks for it (or an exception leaves the block, which then keeps the text for the
// report at the check's boundary).

#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "runner/debug_form.h"
#include "runner/message_stream.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {

// One line of the calling thread's context; linked in by the constructor, out by the
// destructor.
class ContextLine {
 public:
  ContextLine(const ContextLine&) = delete;
  ContextLine& operator=(const ContextLine&) = delete;

  // Writes the line's text (without its line end).
  void write(std::ostream& out) const { write_(this, out); }
  const ContextLine* outer() const { return outer_; }

 protected:
  using Write = void (*)(const ContextLine* self, std::ostream& out);
  explicit ContextLine(Write write);
  ~ContextLine();

 private:
  Write write_;
  const ContextLine* outer_;
  int exceptions_at_start_;
};

template <class F>
class InfoLine final : public ContextLine {
 public:
  explicit InfoLine(const F& stream) : ContextLine(&write_info), stream_(stream) {}

 private:
  static void write_info(const ContextLine* self, std::ostream& out) {
    MessageStream pieces(out);
    static_cast<const InfoLine*>(self)->stream_(pieces);
  }
  const F& stream_;
};

// "{expression} := {value}"
void write_capture(std::ostream& out, std::string_view expression, const std::string& value);

// A value captured by reference when it has a name, by value when it is a temporary.
template <class T>
class CaptureLine final : public ContextLine {
 public:
  template <class U>
  CaptureLine(std::string_view expression, U&& value)
      : ContextLine(&write_capture), expression_(expression), value_(std::forward<U>(value)) {}

 private:
  static void write_capture(const ContextLine* self, std::ostream& out) {
    const auto* line = static_cast<const CaptureLine*>(self);
    detail::write_capture(out, line->expression_, debug_form(line->value_));
  }
  std::string_view expression_;
  T value_;
};
template <class U>
CaptureLine(std::string_view, U&&) -> CaptureLine<U>;

}  // namespace detail
RUNNER_END_NAMESPACE

#define RUNNER_DETAIL_CONTEXT_NAME(counter) RUNNER_DETAIL_CONTEXT_NAME_I(counter)
#define RUNNER_DETAIL_CONTEXT_NAME_I(counter) runner_context_line_##counter

// RUNNER_INFO("row " << i): the pieces are streamed only when a failure is reported.
#define RUNNER_INFO(...) RUNNER_DETAIL_INFO(__COUNTER__, __VA_ARGS__)
#define RUNNER_DETAIL_INFO(counter, ...) RUNNER_DETAIL_INFO_I(counter, __VA_ARGS__)
#define RUNNER_DETAIL_INFO_I(counter, ...)                                             \
  const auto runner_context_text_##counter =                                           \
      [&](::runner::detail::MessageStream& runner_out) { runner_out << __VA_ARGS__; }; \
  const ::runner::detail::InfoLine<decltype(runner_context_text_##counter)>            \
      runner_context_line_##counter(runner_context_text_##counter)

// RUNNER_CAPTURE(expression): shows `expression := value`, the value as failures show values.
#define RUNNER_CAPTURE(...)                                                                 \
  const ::runner::detail::CaptureLine RUNNER_DETAIL_CONTEXT_NAME(__COUNTER__)(#__VA_ARGS__, \
                                                                              __VA_ARGS__)
