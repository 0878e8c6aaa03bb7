/*
 * Checks expand_capability, the interpreter for terminfo parameterized strings, which turns a
 * capability and up to nine int32 parameters into bytes or an error message. Table cases go
 * through expect_cases, which compares either the bytes or the error text. Further tests cover
 * refusals of arithmetic traps and oversized formats, the overall output limit, per-call variable
 * state, and agreement with the system curses tparm run through python3.
 */
#include "report/terminfo/capability_expansion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <vector>

#include "support/process.h"
#include "support/tic.h"

namespace runner {
namespace {

// Extremes of int32, used to show that arithmetic wraps and that the one overflowing division is
// refused.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct ExpansionCase {
  std::string capability;
  std::vector<std::int32_t> parameters;
  std::string expected;  // the bytes, or the error text when `fails`
  bool fails = false;
};

// A failing case must have an error with exactly the listed text; a passing case must have no
// error and match the bytes exactly. The placeholder makes a missing error show up as a readable
// mismatch.
void expect_cases(const std::vector<ExpansionCase>& cases) {
  for (const auto& c : cases) {
    Expansion result = expand_capability(c.capability, c.parameters);
    if (c.fails) {
      EXPECT_EQ(result.error.value_or("<no error>"), c.expected) << "capability: " << c.capability;
    } else {
      EXPECT_EQ(result.error.value_or(""), "") << "capability: " << c.capability;
      EXPECT_EQ(result.bytes, c.expected) << "capability: " << c.capability;
    }
  }
}

// Unset variables read as 0. In a false branch the scan still pairs %% and nested %? … %; blocks,
// so %%; does not end the branch and an inner %e is not taken as the outer else. After a taken
// branch every later %e part is skipped, and a branch that is never closed simply ends the output.
TEST(ExpandCapability, Operations) {
  // %c writes the low byte, so 256 + 66 gives B and 256 gives NUL, while a zero from a constant
  // comes out as 0x80. Parameters past the ninth are ignored and a missing one reads as 0. %i adds
  // one to the first two parameters only. +, - and * wrap around 32 bits, as 65536 squared gives
  // 0, and / and m truncate toward zero, so -7 by 2 gives -3 and -1.
  expect_cases({
      {"\x1b[3%p1%dm", {2}, "\x1b[32m"},
      {"plain text", {}, "plain text"},
      {"100%%", {}, "100%"},
      {"%p1%{8}%<%t1%e2%;", {3}, "1"},
      {"%p1%{8}%<%t1%e2%;", {9}, "2"},
      {"%{0}%c", {}, "\x80"},
      {"%p1%c", {65}, "A"},
      {"%p1%c", {256 + 66}, "B"},
      {"%p1%c", {256}, std::string(1, '\0')},
      {"%'A'%p1%+%c", {1}, "B"},
      {"%'\xff'%d", {}, "255"},
      {"%{2147483647}%d", {}, "2147483647"},
      {"%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "9"},
      {"%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "9"},
      {"%p4%d", {1}, "0"},
      {"%i%p1%d;%p2%d;%p3%d", {0, 9, 5}, "1;10;5"},
      {"%p1%p2%+%d", {kMax, 1}, "-2147483648"},
      {"%p1%p2%-%d", {3, 5}, "-2"},
      {"%p1%p2%-%d", {kMin, 1}, "2147483647"},
      {"%p1%p2%*%d", {65536, 65536}, "0"},
      {"%p1%p2%/%d", {-7, 2}, "-3"},
      {"%p1%p2%m%d", {-7, 2}, "-1"},
      {"%p1%p2%&%d", {12, 10}, "8"},
      {"%p1%p2%^%d", {12, 10}, "6"},
      {"%p1%p2%|%d", {12, 10}, "14"},
      {"%p1%p2%=%d", {3, 3}, "1"},
      {"%p1%p2%=%d", {3, 4}, "0"},
      {"%p1%p2%<%d", {-1, 0}, "1"},
      {"%p1%p2%>%d", {-1, 0}, "0"},
      {"%p1%p2%A%d", {1, 2}, "1"},
      {"%p1%p2%A%d", {-1, 5}, "0"},
      {"%p1%p2%O%d", {0, -1}, "0"},
      {"%p1%p2%O%d", {0, 1}, "1"},
      {"%p1%!%d", {0}, "1"},
      {"%p1%!%d", {-3}, "1"},
      {"%p1%!%d", {2}, "0"},
      {"%p1%~%d", {0}, "-1"},
      {"%p1%Pa%ga%ga%+%d", {21}, "42"},
      {"%{7}%PZ%gZ%gZ%*%d", {}, "49"},
      {"%gq%d%gQ%d", {}, "00"},
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 1}, "A"},
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}, "B"},
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {0, 1}, "C"},
      {"%?%p1%tT%;after", {0}, "after"},
      {"%{1}%tA%eB%eC%;D", {}, "AD"},
      {"%{0}%t%%;X%;Y", {}, "Y"},
      {"%{0}%tA%?B%;C%;D", {}, "D"},
      {"%{0}%tA%?%{1}%tB%eC%;D%eE%;F", {}, "EF"},
      // The end of the capability ends whatever operation was unfinished.
      {"ab%", {}, "ab"},
      {"ab%p", {}, "ab"},
      {"ab%{12", {}, "ab"},
      {"x%p1%5.", {1}, "x"},
      {"%{0}%tskipped", {}, ""},
  });
}

TEST(ExpandCapability, Formatting) {
  // Unlike printf, a leading 0 does not zero-pad, so %02d of 5 gives a space and 5. After the :
  // prefix a minus or plus may lead, and with + or space the sign counts toward the precision: .3
  // of 5 gives +05, while a plain .3 of -5 gives -005. x, X and o print negative values as their
  // unsigned 32-bit pattern.
  expect_cases({
      {"%p1%5.3d", {7}, "  007"},     {"%p1%#x", {0}, "0"},
      {"%p1%#x", {255}, "0xff"},      {"%p1%#X", {255}, "0XFF"},
      {"%p1%#o", {8}, "010"},         {"%p1%#o", {0}, "00"},
      {"%p1%#.4o", {8}, "0010"},      {"%p1%.3o", {8}, "010"},
      {"%p1%:-4d", {5}, "5   "},      {"%p1%:-#6x", {255}, "0xff  "},
      {"%p1%:+d", {5}, "+5"},         {"%p1%:+.3d", {5}, "+05"},
      {"%p1%:+.3d", {-5}, "-05"},     {"%p1%:+5d", {-5}, "   -5"},
      {"%p1%.3d", {-5}, "-005"},      {"%p1% d", {5}, " 5"},
      {"%p1% .2d", {5}, " 05"},       {"%p1% d", {-5}, "-5"},
      {"%p1%02d", {5}, " 5"},         {"%p1%d", {kMin}, "-2147483648"},
      {"%p1%x", {-1}, "ffffffff"},    {"%p1%X", {-1}, "FFFFFFFF"},
      {"%p1%o", {-1}, "37777777777"}, {"%p1%.0d", {0}, "0"},
  });
}

TEST(ExpandCapability, Errors) {
  // Each error ends the expansion with a message. A number on the stack is refused by %l and %s.
  // An unknown option byte is reported as the character of that byte value encoded in UTF-8, so
  // 0xE9 becomes é, and flags placed after a precision are invalid.
  expect_cases({
      {"%c", {}, "stack is empty", true},
      {"%d", {}, "stack is empty", true},
      {"%{1}%+", {}, "stack is empty", true},
      {"%{1}%<", {}, "stack is empty", true},
      {"%!", {}, "stack is empty", true},
      {"%t", {}, "stack is empty", true},
      {"%PA", {}, "stack is empty", true},
      {"%:5d", {}, "stack is empty", true},
      {"%px", {}, "bad param number", true},
      {"%P1", {}, "bad variable name in %P", true},
      {"%g%", {}, "bad variable name in %g", true},
      {"%'ab", {}, "malformed character constant", true},
      {"%{2147483648}", {}, "int constant too large", true},
      {"%{1a}", {}, "bad int constant", true},
      {"%l", {}, "stack is empty", true},
      {"%{1}%l", {}, "a non-str was used with %l", true},
      {"%s", {}, "stack is empty", true},
      {"%{1}%s", {}, "non-number on stack with %s", true},
      {"%{1}%:5s", {}, "non-number on stack with %s", true},
      {"%z", {}, "unrecognized format option z", true},
      {"%\xe9", {}, "unrecognized format option \xc3\xa9", true},
      {"%:q", {}, "invalid format specifier", true},
      {"%5q", {}, "invalid format specifier", true},
      {"%.5-d", {}, "invalid format specifier", true},
      {"%99999999999999999999d", {}, "format width overflow", true},
      {"%.99999999999999999999d", {}, "format precision overflow", true},
      // Output before the error is dropped: an error gives no bytes.
      {"abc%z", {}, "unrecognized format option z", true},
  });
}

// Inputs that would otherwise trap, index out of range or exhaust memory.
TEST(ExpandCapability, RefusesWhatCannotBeComputedSafely) {
  // Dividing the minimum by -1 is an error, while its remainder comes out as 0. With -1, precision
  // 65535 already counts as too large, whereas with 1 it is accepted and fails only on output
  // length below.
  expect_cases({
      {"%p0%d", {}, "no parameter 0", true},
      {"%{1}%{0}%/", {}, "division by zero", true},
      {"%{1}%{0}%m", {}, "division by zero", true},
      {"%p1%p2%/%d", {kMin, -1}, "division overflow", true},
      {"%p1%p2%m%d", {kMin, -1}, "0"},
      {"%p1%.65536d", {1}, "format precision too large", true},
      {"%p1%.65535d", {-1}, "format precision too large", true},
      {"%p1%65536d", {1}, "format width too large", true},
  });
}

// No description can make a coloured word grow without bound: an expansion longer than the limit
// is an error, however it got that long.
TEST(ExpandCapability, ExpansionsAreBounded) {
  // Concatenates piece the given number of times to build long capabilities.
  auto repeated = [](const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string too_long = "expanded capability too long";
  // 500 copies of a width-9 field ask for 4500 bytes, which is more than the limit even though no
  // single field is large.
  expect_cases({
      // Widths and precisions up to 65535 are accepted, but not their output.
      {"%p1%.65535d", {1}, too_long, true},
      {"%p1%:+.65535d", {-1}, too_long, true},
      {"%p1%65535d", {1}, too_long, true},
      // 2.5 KB of description that would write 16 MB for every coloured word.
      {repeated("%p1%65535d", 250), {1}, too_long, true},
      // Many small pieces, and plain bytes alone.
      {repeated("%p1%9d", 500), {1}, too_long, true},
      {repeated("x", kMaxExpansionLength + 1), {}, too_long, true},
  });
  // Output of exactly the limit is accepted, and a 4096-wide field fills it exactly. With +, the
  // sign counts toward the 4096-digit precision, giving the same length.
  EXPECT_EQ(expand_capability("%p1%4096d", std::vector<std::int32_t>{1}).bytes.size(),
            kMaxExpansionLength);
  EXPECT_EQ(expand_capability("%p1%:+.4096d", std::vector<std::int32_t>{-1}).bytes.size(),
            kMaxExpansionLength);
  // Plain bytes alone may reach the limit but not pass it.
  EXPECT_EQ(expand_capability(repeated("x", kMaxExpansionLength), {}).bytes.size(),
            kMaxExpansionLength);
}

TEST(ExpandCapability, VariablesStartAtZeroInEveryExpansion) {
  // %PA sets an upper-case variable and %Pa a lower-case one; the next call still reads 0 from
  // both, so neither kind survives between expansions.
  ASSERT_TRUE(expand_capability("%{5}%PA%{6}%Pa", {}).ok());
  EXPECT_EQ(expand_capability("%gA%d%ga%d", {}).bytes, "00");
}

// Where the system's terminfo library implements the same rules, it must give the same bytes.
TEST(ExpandCapability, AgreesWithTheSystemTerminfoLibrary) {
  // The usual xterm setaf branches: colour 1 gives ESC[31m, 9 gives ESC[91m through 9 and 9 − 8,
  // and 200 falls through to ESC[38;5;200m.
  const std::string xterm_setaf =
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  const std::vector<std::pair<std::string, std::vector<std::int32_t>>> cases = {
      {xterm_setaf, {1}},
      {xterm_setaf, {9}},
      {xterm_setaf, {200}},
      {"%p1%5.3d", {7}},
      {"%p1%#x", {0}},
      {"%p1%#x", {255}},
      {"%p1%#o", {8}},
      {"%p1%:-4d", {5}},
      {"%p1%:-#6x", {255}},
      {"%i%p1%d;%p2%dH", {3, 4}},
      {"%p1% d", {5}},
      {"%p1%.3d", {-5}},
      {"%p1%#.4o", {8}},
      {"%'A'%p1%+%c", {1}},
      {"%p1%PA%gA%gA%+%d", {4}},
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}},
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {0, 1}},
      {"%p1%p2%/%d", {-7, 2}},
      {"%p1%p2%m%d", {-7, 2}},
      {"%p1%~%d", {0}},
      {"%{0}%t%%;X%;Y", {}},
      {"%p1%x", {-1}},
      {"%p1%d", {kMin}},
      {"%p1%p2%<%d", {-1, 0}},
  };
  test_support::TempDir dir;
  std::ostringstream input;
  auto hex = [](const std::string& bytes) {
    std::string text;
    char digits[3];
    for (unsigned char b : bytes) {
      // digits holds two hex digits plus the terminator.
      std::snprintf(digits, sizeof digits, "%02x", b);
      text += digits;
    }
    return text;
  };
  // Each case becomes one line: the capability in hex, which keeps escape bytes and spaces out of
  // the file and out of the split, followed by the parameters in decimal.
  for (const auto& [capability, parameters] : cases) {
    input << hex(capability);
    for (auto p : parameters) input << ' ' << p;
    input << '\n';
  }
  test_support::write_file(dir.file("cases"), input.str());
  // The script sets up the dumb terminal with its output sent to /dev/null and prints tparm's
  // result in hex for each line. It uses only single quotes so it fits inside the double-quoted
  // shell argument.
  const std::string script =
      "import curses, os, sys\n"
      "curses.setupterm('dumb', os.open('/dev/null', os.O_WRONLY))\n"
      "for line in open(sys.argv[1]):\n"
      "    parts = line.split()\n"
      "    print(curses.tparm(bytes.fromhex(parts[0]), *map(int, parts[1:])).hex())\n";
  std::string out = test_support::shell_output("python3 -c \"" + script + "\" '" +
                                               dir.file("cases") + "' 2>/dev/null");
  // Errors go to /dev/null, so any missing piece shows up as empty output and the test is skipped
  // rather than failed.
  if (out.empty()) GTEST_SKIP() << "python3 with curses not available";
  std::istringstream lines(out);
  // Results come back one line per case in file order, so walking the cases in the same order
  // pairs each result with its case.
  for (const auto& [capability, parameters] : cases) {
    std::string expected;
    ASSERT_TRUE(std::getline(lines, expected));
    Expansion ours = expand_capability(capability, parameters);
    ASSERT_TRUE(ours.ok()) << capability;
    EXPECT_EQ(hex(ours.bytes), expected) << "capability: " << capability;
  }
}

}  // namespace
}  // namespace runner
