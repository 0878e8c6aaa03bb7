// Equality as assertions see it: C strings by content and null-safe; assert_eq's messages.
#include "runner/values_equal.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runner/assert.h"

namespace {

// Each row holds a label, the result the comparison actually gave when the table was built, and
// the result it should give.
struct Row {
  const char* what;
  bool equal;
  bool expected;
};

TEST(ValuesEqual, CStringsCompareByContent) {
  const char* null_text = nullptr;
  const char* other_null = nullptr;
  char buffer[8] = "abc";
  const char* abc = "abc";
  std::string abc_string = "abc";
  const wchar_t* wide = L"w";
  // Character pointers and arrays compare by content, whatever their addresses, and std::string
  // and string_view are compared with them the same way. A null pointer equals only another null,
  // never the empty text. Wide strings follow the same rules. Other types use ==, so 1 equals 1.0
  // and an empty optional differs from 0.
  const Row rows[] = {
      {"same text, different addresses",
       runner::values_equal(abc, static_cast<const char*>(buffer)), true},
      {"C string and literal", runner::values_equal(abc, "abc"), true},
      {"C string and other literal", runner::values_equal(abc, "abd"), false},
      {"char* and const char*", runner::values_equal(static_cast<char*>(buffer), abc), true},
      {"array and array", runner::values_equal(buffer, "abc"), true},
      {"null and text", runner::values_equal(null_text, "x"), false},
      {"text and null", runner::values_equal("x", null_text), false},
      {"null and empty text", runner::values_equal(null_text, ""), false},
      {"null and null", runner::values_equal(null_text, other_null), true},
      {"null and nullptr", runner::values_equal(null_text, nullptr), true},
      {"text and nullptr", runner::values_equal(abc, nullptr), false},
      {"null and std::string", runner::values_equal(null_text, abc_string), false},
      {"std::string and C string", runner::values_equal(abc_string, abc), true},
      {"string_view and null", runner::values_equal(std::string_view("abc"), null_text), false},
      {"wide texts", runner::values_equal(wide, L"w"), true},
      {"wide null", runner::values_equal(static_cast<const wchar_t*>(nullptr), L"w"), false},
      {"other values as ==", runner::values_equal(1, 1.0), true},
      {"optional as ==", runner::values_equal(std::optional<int>(), 0), false},
      {"differ: texts", runner::values_differ(abc, "abd"), true},
      {"differ: same text", runner::values_differ(abc, static_cast<const char*>(buffer)), false},
      {"differ: null and text", runner::values_differ(null_text, "x"), true},
      {"c_string_equal", runner::c_string_equal(abc, static_cast<const char*>(buffer)), true},
      {"c_string_equal with null", runner::c_string_equal<char>(abc, nullptr), false},
  };
  // The label tells which row failed.
  for (const Row& row : rows) EXPECT_EQ(row.equal, row.expected) << row.what;
}

// Runs step and returns the message of the PanicException it throws, or nullopt if it returns
// normally. Any other exception passes on to the caller.
std::optional<std::string> panic_message(const std::function<void()>& step) {
  try {
    step();
  } catch (const runner::PanicException& e) {
    return e.payload().message();
  }
  return std::nullopt;
}

// A null C string is printed as nullptr instead of being read, and equal contents at different
// addresses pass. Doubles are printed with enough digits to tell 0.1 + 0.2 apart from 0.3.
TEST(AssertEq, NullCStringFailsCleanly) {
  const char* null_text = nullptr;
  EXPECT_EQ(panic_message([&] { runner::assert_eq(null_text, "x"); }),
            "assertion `left == right` failed\n  left: nullptr\n right: \"x\"");
  EXPECT_EQ(panic_message([&] { runner::assert_ne(null_text, static_cast<const char*>(nullptr)); }),
            "assertion `left != right` failed\n  left: nullptr\n right: nullptr");
  const char* text = "same";
  char copy[] = "same";
  EXPECT_EQ(panic_message([&] { runner::assert_eq(text, static_cast<const char*>(copy)); }),
            std::nullopt);
  EXPECT_EQ(panic_message([&] { runner::assert_eq(0.1 + 0.2, 0.3); }),
            "assertion `left == right` failed\n  left: 0.30000000000000004\n right: 0.3");
}

// A value whose form records that it was asked for.
struct Watched {
  int n;
  bool operator==(const Watched&) const = default;
};
// This global counter is reset at the start of the test that reads it.
int forms_made = 0;
// The assertions pick up this overload to print Watched, and each call adds one to forms_made.
std::string runner_debug_form(const Watched& w) {
  ++forms_made;
  return std::to_string(w.n);
}

// Debug forms are made only when an assertion fails, one per side. Passing assert_eq and assert_ne
// calls leave the counter at 0, and a single failure raises it to 2.
TEST(AssertEq, PassingAssertionFormatsNothing) {
  forms_made = 0;
  runner::assert_eq(Watched{1}, Watched{1});
  runner::assert_ne(Watched{1}, Watched{2});
  EXPECT_EQ(forms_made, 0);
  EXPECT_EQ(panic_message([] { runner::assert_eq(Watched{1}, Watched{2}); }),
            "assertion `left == right` failed\n  left: 1\n right: 2");
  EXPECT_EQ(forms_made, 2);
}

}  // namespace
