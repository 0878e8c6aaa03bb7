/*
 * Expands a terminfo parameterized string with a small state machine that reads one byte at a
 * time. Plain text is copied, and each % sequence pushes, pops or combines 32-bit integers on a
 * stack, stores variables, formats numbers in printf style or skips a branch of a conditional.
 * expand_capability builds a fresh Machine for each call; the Machine copies the parameters and is
 * then fed every byte in order. The first error ends the run with an empty result and a message.
 * Only numbers ever reach the stack, so %s and %l always fail. Widths, precisions and the total
 * output length are capped so a description cannot make the output arbitrarily large.
 */
#include "report/terminfo/capability_expansion.h"

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

RUNNER_BEGIN_NAMESPACE
namespace {

// Widths and precisions are used as padding lengths: larger ones could exhaust memory, so they
// are refused rather than honoured.
constexpr std::uint64_t kMaxPadding = 65535;

// Where a format spec is in its parse. Flags may be followed by a width, and either one by '.' and
// a precision; the phase only moves forward.
enum class FormatPhase { flags, width, precision };

// Printf-like options for one %d, %o, %x or %X: width pads with spaces, precision pads with
// leading zeros.
struct FormatSpec {
  bool alternate = false;
  bool left = false;
  bool sign = false;
  bool space = false;
  std::uint64_t width = 0;
  std::uint64_t precision = 0;
};

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

bool is_conversion(unsigned char c) {
  return c == 'd' || c == 'o' || c == 'x' || c == 'X' || c == 's';
}

// Appends `digit` to a decimal value; false when the result does not fit.
bool append_digit(std::uint64_t& value, unsigned char digit) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  unsigned d = digit - '0';
  // Overflow is rejected before multiplying. With d = 5, any value above (max - 5) / 10 would
  // overflow once shifted and added.
  if (value > (max - d) / 10) return false;
  value = value * 10 + d;
  return true;
}

// Builds the digits most significant first by inserting at the front. The do-while makes 0 come
// out as "0" rather than as an empty string.
std::string to_base(std::uint64_t value, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % base]);
    value /= base;
  } while (value != 0);
  return text;
}

// Never truncates. ("123", 2) stays "123", while ("7", 3) becomes "007".
std::string zero_padded(const std::string& digits, std::uint64_t length) {
  if (digits.size() >= length) return digits;
  return std::string(length - digits.size(), '0') + digits;
}

// Writes `value` as conversion `c` (d, o, x, X) under `spec`; the error text when refused.
std::optional<std::string> format_number(std::int32_t value, unsigned char c,
                                         const FormatSpec& spec, std::string& out) {
  if (spec.precision > kMaxPadding) return "format precision too large";
  if (spec.width > kMaxPadding) return "format width too large";
  // Octal and hex print the two's-complement bit pattern, so -1 prints as ffffffff under %x.
  auto pattern = static_cast<std::uint32_t>(value);
  std::string text;
  if (c == 'd') {
    // Widened to 64 bits so that negating the smallest 32-bit value does not overflow.
    std::int64_t wide = value;
    std::string digits = to_base(static_cast<std::uint64_t>(wide < 0 ? -wide : wide), 10, false);
    // Example with the sign flag, width 5, precision 3 and the value -42: the digits "42" are
    // padded to 2, giving "-42", and the width step below pads that to "  -42".
    if (spec.sign) {
      // The sign counts towards the precision.
      std::uint64_t length = spec.precision > 0 ? spec.precision - 1 : 0;
      text = (wide < 0 ? "-" : "+") + zero_padded(digits, length);
    } else if (wide < 0) {
      // Without the sign flag, the minus comes on top of the precision digits, so precision + 1 is
      // also held to the limit.
      if (spec.precision + 1 > kMaxPadding) return "format precision too large";
      text = "-" + zero_padded(digits, spec.precision);
    } else if (spec.space) {
      // The space flag applies only to non-negative values, and it is ignored when the sign flag
      // is set.
      text = " " + zero_padded(digits, spec.precision);
    } else {
      text = zero_padded(digits, spec.precision);
    }
  } else if (c == 'o') {
    std::string digits = to_base(pattern, 8, false);
    // Alternate octal adds a leading 0 that counts towards the precision; for example, 8 gives
    // "010".
    if (spec.alternate) {
      text = "0" + zero_padded(digits, spec.precision > 0 ? spec.precision - 1 : 0);
    } else {
      text = zero_padded(digits, spec.precision);
    }
  } else {
    text = zero_padded(to_base(pattern, 16, c == 'X'), spec.precision);
    // The prefix is added after zero padding and is left off for zero. For example, 255 under %#x
    // is "0xff", and 0 is "0".
    if (spec.alternate && value != 0) text.insert(0, c == 'X' ? "0X" : "0x");
  }
  // Width pads the whole text, prefix and sign included: on the right when left-aligned and on the
  // left otherwise.
  if (spec.width > text.size()) {
    std::string fill(spec.width - text.size(), ' ');
    text = spec.left ? text + fill : fill + text;
  }
  out += text;
  return std::nullopt;
}

// A byte as the character of the same code point, UTF-8 encoded (for error texts).
std::string byte_as_character(unsigned char c) {
  // Bytes from 0x80 up become two-byte UTF-8, so 0xE9 becomes C3 A9 and the message stays valid
  // UTF-8.
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

// What the next input byte means: plain text, the byte after %, the operand of %p, %P, %g, %' or
// %{, a format spec, or part of a skipped branch, where the _percent states follow a % inside that
// branch.
enum class State {
  text,
  percent,
  set_variable,
  get_variable,
  push_parameter,
  char_constant,
  char_close,
  int_constant,
  format,
  skip_to_else,
  skip_to_else_percent,
  skip_to_end,
  skip_to_end_percent,
};

// Use one instance per expansion. run moves out_ away and never resets state_, so it must be
// called only once.
class Machine {
 public:
  Machine(std::string_view capability, std::span<const std::int32_t> parameters) {
    // Plain text is copied byte for byte, so the input length is a fair first guess at the output
    // size.
    out_.reserve(capability.size());
    for (std::size_t i = 0; i < parameters.size() && i < params_.size(); ++i) {
      params_[i] = parameters[i];
    }
  }

  Expansion run(std::string_view capability) {
    for (char raw : capability) {
      // The first error discards whatever output was produced so far.
      if (auto error = step(static_cast<unsigned char>(raw))) return {{}, std::move(error)};
      // One step adds at most one padded number, so the output never gets far past the limit.
      if (out_.size() > kMaxExpansionLength) return {{}, "expanded capability too long"};
    }
    // Input that ends inside an unfinished % sequence or conditional is not an error. For example,
    // "abc%" expands to "abc".
    return {std::move(out_), std::nullopt};
  }

 private:
  std::optional<std::string> step(unsigned char c) {
    switch (state_) {
      case State::text:
        if (c == '%') {
          state_ = State::percent;
        } else {
          out_ += static_cast<char>(c);
        }
        return std::nullopt;
      case State::percent:
        state_ = State::text;
        return operation(c);
      case State::push_parameter:
        state_ = State::text;
        if (c == '0') return "no parameter 0";
        if (!is_digit(c)) return "bad param number";
        // The digits 1 to 9 select params_[0] to params_[8], so %p2 pushes the second parameter.
        stack_.push_back(params_[c - '1']);
        return std::nullopt;
      case State::set_variable: {
        state_ = State::text;
        // Upper-case names pick the static array and lower-case names the dynamic one; both start
        // at 0 in each Machine.
        std::int32_t* slot = variable(c);
        if (slot == nullptr) return "bad variable name in %P";
        if (stack_.empty()) return "stack is empty";
        *slot = pop();
        return std::nullopt;
      }
      case State::get_variable: {
        state_ = State::text;
        std::int32_t* slot = variable(c);
        if (slot == nullptr) return "bad variable name in %g";
        stack_.push_back(*slot);
        return std::nullopt;
      }
      case State::char_constant:
        // The byte itself is pushed as its value and must be followed by a closing quote, so %'A'
        // pushes 65.
        stack_.push_back(c);
        state_ = State::char_close;
        return std::nullopt;
      case State::char_close:
        state_ = State::text;
        if (c != '\'') return "malformed character constant";
        return std::nullopt;
      case State::int_constant:
        return int_constant(c);
      case State::format:
        return format_step(c);
      case State::skip_to_else:
      case State::skip_to_end:
        if (c == '%') {
          // While skipping, only a % can start a sequence that matters; every other byte is passed
          // over.
          state_ = state_ == State::skip_to_else ? State::skip_to_else_percent
                                                 : State::skip_to_end_percent;
        }
        return std::nullopt;
      case State::skip_to_else_percent:
      case State::skip_to_end_percent:
        skip_percent(c, state_ == State::skip_to_else_percent);
        return std::nullopt;
    }
    return std::nullopt;
  }

  std::optional<std::string> operation(unsigned char c) {
    switch (c) {
      case '%':
        out_ += '%';
        return std::nullopt;
      case 'c': {
        if (stack_.empty()) return "stack is empty";
        std::int32_t value = pop();
        // Only the low byte is written, and a zero is written as byte 128 so that it never adds a
        // NUL byte to the output.
        out_ += static_cast<char>(value == 0 ? 128 : value & 0xFF);
        return std::nullopt;
      }
      case 'p':
        state_ = State::push_parameter;
        return std::nullopt;
      case 'P':
        state_ = State::set_variable;
        return std::nullopt;
      case 'g':
        state_ = State::get_variable;
        return std::nullopt;
      case '\'':
        state_ = State::char_constant;
        return std::nullopt;
      case '{':
        constant_ = 0;
        state_ = State::int_constant;
        return std::nullopt;
      case 'l':
        // Since only numbers are ever on the stack, %l fails either way; the message only tells an
        // empty stack apart.
        return stack_.empty() ? "stack is empty" : "a non-str was used with %l";
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '^':
      case '|':
      case '=':
      case '<':
      case '>':
      case 'A':
      case 'O':
        return binary(c);
      case '!':
      case '~': {
        if (stack_.empty()) return "stack is empty";
        std::int32_t x = pop();
        // %! pushes 1 for any value not above 0 and pushes 0 otherwise; %~ flips every bit.
        stack_.push_back(c == '!' ? (x <= 0 ? 1 : 0) : ~x);
        return std::nullopt;
      }
      case 'i':
        // Adds 1 to the first two parameters only, wrapping at the 32-bit limit instead of
        // overflowing.
        params_[0] = wrap(static_cast<std::uint32_t>(params_[0]) + 1u);
        params_[1] = wrap(static_cast<std::uint32_t>(params_[1]) + 1u);
        return std::nullopt;
      case 'd':
      case 'o':
      case 'x':
      case 'X':
      case 's':
        // A bare conversion uses the default spec, with no padding and no sign.
        return convert(c, FormatSpec{});
      case ':':
      case '#':
      case ' ':
      case '.':
        // A ':', '#', ' ' or '.' right after % starts a format spec. ':' sets no flag itself; it
        // lets a following '-' or '+' be read as a flag instead of an operator, as in %:-5d.
        spec_ = FormatSpec{};
        spec_.alternate = c == '#';
        spec_.space = c == ' ';
        phase_ = c == '.' ? FormatPhase::precision : FormatPhase::flags;
        state_ = State::format;
        return std::nullopt;
      case '?':
      case ';':
        // %? and %; only mark the bounds of a conditional; the work happens at %t and %e.
        return std::nullopt;
      case 't':
        if (stack_.empty()) return "stack is empty";
        // A zero condition skips the then-part up to the matching %e or %;. Any other value lets
        // execution continue into the then-part.
        if (pop() == 0) {
          level_ = 0;
          state_ = State::skip_to_else;
        }
        return std::nullopt;
      case 'e':
        // Reaching %e in running text means a then-part has run, so the else-part is skipped up to
        // the matching %;.
        level_ = 0;
        state_ = State::skip_to_end;
        return std::nullopt;
      default:
        // A digit right after % starts a width, as in %2d.
        if (is_digit(c)) {
          spec_ = FormatSpec{};
          spec_.width = c - '0';
          phase_ = FormatPhase::width;
          state_ = State::format;
          return std::nullopt;
        }
        return "unrecognized format option " + byte_as_character(c);
    }
  }

  std::optional<std::string> binary(unsigned char c) {
    // Both operands are checked before either is popped, so a short stack fails without being
    // changed. Division errors come only after the pops.
    if (stack_.size() < 2) return "stack is empty";
    // The top of the stack is the right operand, so %p1%p2%- with parameters 7 and 3 pushes 4.
    std::int32_t y = pop();
    std::int32_t x = pop();
    auto ux = static_cast<std::uint32_t>(x);
    auto uy = static_cast<std::uint32_t>(y);
    std::int32_t result = 0;
    switch (c) {
      case '+':
        // Addition, subtraction and multiplication run on unsigned values and wrap, so 2147483647
        // + 1 gives -2147483648.
        result = wrap(ux + uy);
        break;
      case '-':
        result = wrap(ux - uy);
        break;
      case '*':
        result = wrap(ux * uy);
        break;
      case '/':
        if (y == 0) return "division by zero";
        if (x == std::numeric_limits<std::int32_t>::min() && y == -1) return "division overflow";
        // Division truncates toward zero; for example, -7 / 2 is -3.
        result = x / y;
        break;
      case 'm':
        if (y == 0) return "division by zero";
        // The exact remainder of the smallest number by -1 is 0; computing it would trap.
        result = y == -1 ? 0 : x % y;
        break;
      case '&':
        result = x & y;
        break;
      case '^':
        result = x ^ y;
        break;
      case '|':
        result = x | y;
        break;
      case '=':
        result = x == y;
        break;
      case '<':
        result = x < y;
        break;
      case '>':
        result = x > y;
        break;
      case 'A':
        // %A and %O treat only positive values as true.
        result = x > 0 && y > 0;
        break;
      case 'O':
        result = x > 0 || y > 0;
        break;
    }
    stack_.push_back(result);
    return std::nullopt;
  }

  // Called for each byte after %{ until the closing }. Digits build a non-negative value, so %{42}
  // pushes 42; any other byte ends the run with an error.
  std::optional<std::string> int_constant(unsigned char c) {
    if (c == '}') {
      stack_.push_back(constant_);
      state_ = State::text;
      return std::nullopt;
    }
    // The state is set to text before the checks, so an error leaves the machine in text; a digit
    // restores int_constant below.
    state_ = State::text;
    if (!is_digit(c)) return "bad int constant";
    std::int32_t digit = c - '0';
    // Uses the same pre-multiplication overflow test as append_digit, against the 32-bit maximum.
    if (constant_ > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
      return "int constant too large";
    }
    constant_ = constant_ * 10 + digit;
    state_ = State::int_constant;
    return std::nullopt;
  }

  std::optional<std::string> format_step(unsigned char c) {
    // A conversion letter ends the spec in any phase. For example, %:-3d reads flags, then a
    // width, and then converts.
    if (is_conversion(c)) {
      state_ = State::text;
      return convert(c, spec_);
    }
    switch (phase_) {
      case FormatPhase::flags:
        if (c == '#') {
          spec_.alternate = true;
        } else if (c == '-') {
          spec_.left = true;
        } else if (c == '+') {
          spec_.sign = true;
        } else if (c == ' ') {
          spec_.space = true;
        } else if (is_digit(c)) {
          spec_.width = c - '0';
          phase_ = FormatPhase::width;
        } else if (c == '.') {
          phase_ = FormatPhase::precision;
        } else {
          break;
        }
        return std::nullopt;
      case FormatPhase::width:
        if (is_digit(c)) {
          if (!append_digit(spec_.width, c)) return "format width overflow";
        } else if (c == '.') {
          phase_ = FormatPhase::precision;
        } else {
          break;
        }
        return std::nullopt;
      case FormatPhase::precision:
        if (is_digit(c)) {
          if (!append_digit(spec_.precision, c)) return "format precision overflow";
          return std::nullopt;
        }
        break;
    }
    // Reached for a byte that fits no phase, such as '-' after the width or '.' inside the
    // precision.
    return "invalid format specifier";
  }

  std::optional<std::string> convert(unsigned char c, const FormatSpec& spec) {
    if (stack_.empty()) return "stack is empty";
    std::int32_t value = pop();
    if (c == 's') return "non-number on stack with %s";
    return format_number(value, c, spec, out_);
  }

  // After a "%" while skipping: nesting is tracked so that inner conditionals are passed over.
  void skip_percent(unsigned char c, bool to_else) {
    State resume = to_else ? State::skip_to_else : State::skip_to_end;
    if (c == ';') {
      if (level_ == 0) {
        state_ = State::text;
      } else {
        --level_;
        state_ = resume;
      }
    } else if (to_else && c == 'e' && level_ == 0) {
      state_ = State::text;
    } else {
      if (c == '?') ++level_;
      state_ = resume;
    }
  }

  std::int32_t* variable(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return &static_variables_[c - 'A'];
    if (c >= 'a' && c <= 'z') return &dynamic_variables_[c - 'a'];
    return nullptr;
  }

  // Every caller checks the stack size before popping.
  std::int32_t pop() {
    std::int32_t value = stack_.back();
    stack_.pop_back();
    return value;
  }

  // From C++20 on, conversion from uint32 to int32 is modular, so 0x80000000 becomes the smallest
  // int32.
  static std::int32_t wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }

  State state_ = State::text;
  std::string out_;
  std::vector<std::int32_t> stack_;
  std::array<std::int32_t, 9> params_{};
  std::array<std::int32_t, 26> static_variables_{};
  std::array<std::int32_t, 26> dynamic_variables_{};
  std::int32_t constant_ = 0;
  FormatSpec spec_;
  FormatPhase phase_ = FormatPhase::flags;
  // Depth of the conditionals nested inside the branch being skipped. It is reset to 0 whenever a
  // skip starts.
  std::size_t level_ = 0;
};

}  // namespace

// The capability is passed twice: once to size the output buffer and once to be run.
Expansion expand_capability(std::string_view capability, std::span<const std::int32_t> parameters) {
  return Machine(capability, parameters).run(capability);
}

RUNNER_END_NAMESPACE
