#include "runner/assert.h"

RUNNER_BEGIN_NAMESPACE

std::string detail::assertion_message(std::string_view op, std::string_view message,
                                      std::string_view left, std::string_view right) {
  std::string text = "assertion `left ";
  text += op;
  text += " right` failed";
  if (!message.empty()) {
    text += ": ";
    text += message;
  }
  text += "\n  left: ";
  text += left;
  text += "\n right: ";
  text += right;
  return text;
}

void assert_true(bool condition, std::string_view message, SourceLocation location) {
  if (condition) return;
  std::string text = "assertion failed";
  if (!message.empty()) {
    text += ": ";
    text += message;
  }
  panic(std::move(text), location);
}

RUNNER_END_NAMESPACE
