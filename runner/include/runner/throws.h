#pragma once

// What the exception assertions check. A runner panic raised inside the watched expression is
// not an exception the assertion looks at: it goes on to end the check, as every panic does.
// The macro runs the expression in a try block of its own and hands what happened to the
// library; an assertion on one exception type adds one small function that recognises it.

#include <string_view>

#include "runner/expression.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {

// Within a handler: whether the exception being handled is an E (or derived from one).
template <class E>
bool handling_a() {
  try {
    throw;
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

// One exception assertion at its call site: first the expression runs (`watching`), then its
// judgement is reported.
class ExceptionWatch {
 public:
  enum class Expect { any, type, text, nothing };

  static ExceptionWatch any() { return {Expect::any, nullptr, {}}; }
  template <class E>
  static ExceptionWatch of_type(std::string_view type_as_written) {
    return {Expect::type, &handling_a<E>, type_as_written};
  }
  static ExceptionWatch with_text() { return {Expect::text, nullptr, {}}; }
  static ExceptionWatch nothing() { return {Expect::nothing, nullptr, {}}; }

  // True while there is a step left: watching, then reporting.
  bool next() { return ++step_ <= 2; }
  bool watching() const { return step_ == 1; }

  // The expression returned; `text` is what a with_text watch looks for.
  void returned(std::string_view text);
  // Within the handler of what the expression threw: panics, skips and thread cancellation go
  // on to the check boundary.
  void threw(std::string_view text);

  const Judgement& judgement() const { return judgement_; }

 private:
  ExceptionWatch(Expect expect, bool (*recognises)(), std::string_view type)
      : expect_(expect), recognises_(recognises), type_(type) {}

  Expect expect_;
  bool (*recognises_)();
  std::string_view type_;
  int step_ = 0;
  Judgement judgement_;
};

}  // namespace detail
RUNNER_END_NAMESPACE
