// How values read in failure messages: one table row per kind of value.
#include "runner/debug_form.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace shapes {

struct Point {
  int x;
  int y;
};
// The hook is a free function in the value's own namespace, found by argument-dependent lookup; it
// formats each member through debug_form so nested values keep their usual forms.
std::string runner_debug_form(const Point& p) {
  return "Point(" + runner::debug_form(p.x) + ", " + runner::debug_form(p.y) + ")";
}

// Both a hook and a stream operator: the hook wins.
struct Tagged {
  int id;
  // Friends defined inside the class are found only by argument-dependent lookup on Tagged, which
  // is how debug_form reaches both of them.
  friend std::string runner_debug_form(const Tagged& t) { return "#" + std::to_string(t.id); }
  friend std::ostream& operator<<(std::ostream& os, const Tagged&) { return os << "streamed"; }
};

// Has only a stream operator, so debug_form falls back to streaming it.
struct Streamed {
  int n;
  friend std::ostream& operator<<(std::ostream& os, const Streamed& s) { return os << "S" << s.n; }
};

// A range that would also stream: shown through the hook only when it has one.
struct Bag {
  std::vector<int> items;
  // begin and end make Bag an iterable range, so it is shown as a bracketed list like a vector.
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};

// Colour has a stream operator, so its name is shown; Plain and Old have none and are shown as
// their underlying number, 7 and 65 for 'A'.
enum class Colour { red = 1, green = 2 };
std::ostream& operator<<(std::ostream& os, Colour c) {
  return os << (c == Colour::red ? "red" : "green");
}

enum class Plain : std::uint8_t { a = 7 };
enum Old : char { old_value = 'A' };
// Named is unscoped, so it could convert to int, but its stream operator is used instead.
enum Named { named_value = 3 };
std::ostream& operator<<(std::ostream& os, Named) {
  return os << "named_value";
}

// Has no hook, stream operator or range, so it is shown as its type name, its size and each byte
// as two hex digits in memory order.
struct Opaque {
  std::uint32_t a;
  std::uint32_t b;
};

// Lives in a namespace the user cannot add functions to, as it were.
struct Foreign {
  int v;
};

}  // namespace shapes

// Specialising runner::DebugForm gives a form to a type without adding a function to its
// namespace; format is the static member that debug_form calls.
template <>
struct runner::DebugForm<shapes::Foreign> {
  static std::string format(const shapes::Foreign& f) {
    return "Foreign<" + std::to_string(f.v) + ">";
  }
};

namespace {

using runner::debug_form;

// The kind names the row in the failure message when actual differs from expected.
struct Row {
  const char* kind;
  std::string actual;
  std::string expected;
};

void expect_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.kind;
}

TEST(DebugForm, ContractFormsOfTextsNumbersAndBooleans) {
  // Texts are quoted and escaped: quotes, backslashes and newlines get backslash forms, control
  // and invalid bytes become \x plus two hex digits, NUL becomes \0, and valid UTF-8 passes
  // through unchanged.
  expect_rows({
      {"string view", debug_form(std::string_view("High")), "\"High\""},
      {"string", debug_form(std::string("a\"b\\c\n")), "\"a\\\"b\\\\c\\n\""},
      {"control and invalid bytes", debug_form(std::string("\x1b\xff\0z", 4)),
       "\"\\x1b\\xff\\0z\""},
      {"valid UTF-8 kept", debug_form(std::string("caf\xC3\xA9")), "\"caf\xC3\xA9\""},
      {"unsigned", debug_form(std::uint32_t{4294967295u}), "4294967295"},
      {"negative", debug_form(-42), "-42"},
      {"long long min", debug_form(std::numeric_limits<long long>::min()), "-9223372036854775808"},
      {"true", debug_form(true), "true"},
      {"false", debug_form(false), "false"},
  });
  // The quoted form of a whole text is the same through both functions.
  EXPECT_EQ(debug_form(std::string_view("x\ty")), runner::debug_text("x\ty"));
}

TEST(DebugForm, FloatingPointReadsBackExactly) {
  // Each number prints the shortest text that reads back to the same value, so 0.1 + 0.2 shows all
  // 17 digits while 0.3 stays 0.3; infinity keeps its sign but NaN loses it.
  expect_rows({
      {"sum that is not 0.3", debug_form(0.1 + 0.2), "0.30000000000000004"},
      {"0.3", debug_form(0.3), "0.3"},
      {"whole double", debug_form(2.0), "2"},
      {"negative zero", debug_form(-0.0), "-0"},
      {"float", debug_form(0.1f), "0.1"},
      {"long double", debug_form(0.5L), "0.5"},
      {"large", debug_form(1e300), "1e+300"},
      {"small", debug_form(5e-324), "5e-324"},
      {"infinity", debug_form(std::numeric_limits<double>::infinity()), "inf"},
      {"negative infinity", debug_form(-std::numeric_limits<float>::infinity()), "-inf"},
      {"NaN", debug_form(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {"negative NaN", debug_form(-std::numeric_limits<long double>::quiet_NaN()), "NaN"},
  });
}

TEST(DebugForm, PointersAndCStrings) {
  int target = 0;
  const char* null_text = nullptr;
  char writable[] = "edit\tme";
  const char* text = "hi";
  const void* null_void = nullptr;
  // The address form is taken once and reused as the expected form of the unsigned char pointer,
  // which is not read as text.
  const std::string address_text = debug_form(&target);
  // Every kind of null pointer, smart and member pointers included, reads nullptr; only char
  // pointers and char arrays are read as C strings.
  expect_rows({
      {"nullptr", debug_form(nullptr), "nullptr"},
      {"null object pointer", debug_form(static_cast<int*>(nullptr)), "nullptr"},
      {"null void pointer", debug_form(null_void), "nullptr"},
      {"null C string", debug_form(null_text), "nullptr"},
      {"C string", debug_form(text), "\"hi\""},
      {"char*", debug_form(static_cast<char*>(writable)), "\"edit\\tme\""},
      {"char array stops at its null", debug_form(writable), "\"edit\\tme\""},
      {"literal", debug_form("lit"), "\"lit\""},
      {"unsigned char pointer is an address",
       debug_form(reinterpret_cast<const unsigned char*>(&target)), address_text},
      {"null smart pointer", debug_form(std::unique_ptr<int>()), "nullptr"},
      {"null member pointer", debug_form(static_cast<int shapes::Point::*>(nullptr)), "nullptr"},
  });
  // Address forms start with 0x and continue with lower-case hex digits only.
  EXPECT_EQ(address_text.rfind("0x", 0), 0u) << address_text;
  EXPECT_EQ(address_text.find_first_not_of("0123456789abcdef", 2), std::string::npos)
      << address_text;
  auto shared = std::make_shared<int>(1);
  // A shared_ptr is shown as the address it holds.
  EXPECT_EQ(debug_form(shared), debug_form(shared.get()));
  // A character array without a null character is read only to its end.
  const char unterminated[3] = {'a', 'b', 'c'};
  // With no terminator, reading stops at the array's declared bound of 3.
  EXPECT_EQ(debug_form(unterminated), "\"abc\"");
}

TEST(DebugForm, CharactersAndWideTexts) {
  // Narrow chars are quoted like one-character texts; signed and unsigned char, and so uint8_t,
  // add their number in brackets; wider character types take their literal prefix and are written
  // as UTF-8, with lone surrogates and values past U+10FFFF shown as \x escapes.
  expect_rows({
      {"char", debug_form('a'), "'a'"},
      {"quote char", debug_form('\''), "'\\''"},
      {"double quote char is plain", debug_form('"'), "'\"'"},
      {"newline char", debug_form('\n'), "'\\n'"},
      {"high byte char", debug_form('\xc3'), "'\\xc3'"},
      {"signed char", debug_form(static_cast<signed char>(-1)), "'\\xff' (-1)"},
      {"unsigned char", debug_form(static_cast<unsigned char>('A')), "'A' (65)"},
      {"uint8_t", debug_form(std::uint8_t{7}), "'\\x07' (7)"},
      {"char8_t", debug_form(u8'x'), "u8'x'"},
      {"char16_t", debug_form(u'\u00e9'), "u'\xC3\xA9'"},
      {"lone surrogate", debug_form(static_cast<char16_t>(0xD800)), "u'\\xd800'"},
      {"char32_t", debug_form(U'\U0001F600'), "U'\xF0\x9F\x98\x80'"},
      {"char32_t past Unicode", debug_form(static_cast<char32_t>(0x110000)), "U'\\x110000'"},
      {"wchar_t", debug_form(L'\t'), "L'\\t'"},
      {"u8string", debug_form(std::u8string(u8"caf\u00e9")), "u8\"caf\xC3\xA9\""},
      {"u16string pair", debug_form(std::u16string(u"a\U0001F600\"")),
       "u\"a\xF0\x9F\x98\x80\\\"\""},
      {"u16string lone surrogate", debug_form(std::u16string(1, char16_t(0xDC00))), "u\"\\xdc00\""},
      {"u32string", debug_form(std::u32string(U"\u00e9\x01")), "U\"\xC3\xA9\\x01\""},
      {"wstring", debug_form(std::wstring(L"w\\")), "L\"w\\\\\""},
      {"wide C string", debug_form(static_cast<const wchar_t*>(L"wc")), "L\"wc\""},
      {"null char16_t C string", debug_form(static_cast<const char16_t*>(nullptr)), "nullptr"},
  });
}

TEST(DebugForm, ContainersTuplesOptionalsVariants) {
  const int numbers[] = {4, 5};
  // Sequences use square brackets, maps and sets braces, and pairs and tuples parentheses;
  // optionals and variants show only the held value, or nullopt and monostate. The unordered_map
  // has one entry so its order cannot vary, and path, though a range of paths, prints as one
  // quoted text.
  expect_rows({
      {"vector", debug_form(std::vector{1, 2, 3}), "[1, 2, 3]"},
      {"empty vector", debug_form(std::vector<int>()), "[]"},
      {"array", debug_form(std::array<double, 2>{0.5, 0.1 + 0.2}), "[0.5, 0.30000000000000004]"},
      {"C array", debug_form(numbers), "[4, 5]"},
      {"vector<bool>", debug_form(std::vector<bool>{true, false}), "[true, false]"},
      {"list of strings", debug_form(std::list<std::string>{"a", "b"}), "[\"a\", \"b\"]"},
      {"map", debug_form(std::map<std::string, int>{{"one", 1}, {"two", 2}}),
       "{\"one\": 1, \"two\": 2}"},
      {"set", debug_form(std::set<char>{'x', 'y'}), "{'x', 'y'}"},
      {"one-entry unordered_map", debug_form(std::unordered_map<int, bool>{{1, true}}),
       "{1: true}"},
      {"vector of pairs", debug_form(std::vector<std::pair<int, char>>{{1, 'a'}}), "[(1, 'a')]"},
      {"pair", debug_form(std::pair{1, std::string("x")}), "(1, \"x\")"},
      {"tuple", debug_form(std::tuple{1, 2.5, true}), "(1, 2.5, true)"},
      {"empty tuple", debug_form(std::tuple<>()), "()"},
      {"optional with value", debug_form(std::optional<int>(3)), "3"},
      {"empty optional", debug_form(std::optional<int>()), "nullopt"},
      {"variant", debug_form(std::variant<int, std::string>("v")), "\"v\""},
      {"monostate", debug_form(std::variant<std::monostate, int>()), "monostate"},
      {"nested",
       debug_form(std::map<int, std::vector<std::optional<std::pair<int, int>>>>{
           {1, {std::nullopt, std::pair{2, 3}}}}),
       "{1: [nullopt, (2, 3)]}"},
      {"byte", debug_form(std::byte{0x1f}), "0x1f"},
      {"milliseconds", debug_form(std::chrono::milliseconds(250)), "250ms"},
      {"minutes", debug_form(std::chrono::minutes(2)), "2min"},
      {"odd period", debug_form(std::chrono::duration<int, std::ratio<1, 3>>(5)), "5[1/3]s"},
      {"path streams instead of iterating itself", debug_form(std::filesystem::path("a/b")),
       "\"a/b\""},
  });
}

TEST(DebugForm, EnumerationsUserTypesAndBytes) {
  expect_rows({
      {"enum with stream operator", debug_form(shapes::Colour::green), "green"},
      {"scoped enum without one", debug_form(shapes::Plain::a), "7"},
      {"unscoped char enum without one is a number", debug_form(shapes::old_value), "65"},
      {"unscoped enum with one", debug_form(shapes::named_value), "named_value"},
      {"hook found by ADL", debug_form(shapes::Point{1, -2}), "Point(1, -2)"},
      {"hook before stream operator", debug_form(shapes::Tagged{4}), "#4"},
      {"stream operator", debug_form(shapes::Streamed{9}), "S9"},
      {"specialisation", debug_form(shapes::Foreign{5}), "Foreign<5>"},
      {"hooks inside containers", debug_form(std::vector{shapes::Point{0, 0}}), "[Point(0, 0)]"},
      {"user range", debug_form(shapes::Bag{{1, 2}}), "[1, 2]"},
      {"anything else as bytes", debug_form(shapes::Opaque{0x04030201, 0xa0b0c0d0}),
       "<shapes::Opaque, 8 bytes: 01 02 03 04 d0 c0 b0 a0>"},
  });
  // An empty object's one byte holds whatever was there.
  struct Empty {};
  std::string empty = debug_form(Empty{});
  // The pattern accepts any prefix before Empty because the name compilers give a local class
  // differs between them.
  EXPECT_TRUE(std::regex_match(empty, std::regex("<.*Empty, 1 byte: [0-9a-f]{2}>"))) << empty;
}

TEST(DebugForm, LongValuesAreShortenedVisibly) {
  const std::string long_text(5000, 'z');
  std::string text = debug_form(long_text);
  // The 40 characters of slack cover the closing quote and the length note added after the cut.
  EXPECT_LT(text.size(), runner::kDebugFormLimit + 40);
  EXPECT_EQ(text.substr(0, 4), "\"zzz");
  // The note gives the full original length, 5000, not the number of characters shown.
  EXPECT_TRUE(text.ends_with("zz\"... (length 5000)")) << text;

  std::vector<int> many(100000, 7);
  std::string list = debug_form(many);
  EXPECT_LT(list.size(), runner::kDebugFormLimit + 40);
  EXPECT_EQ(list.substr(0, 7), "[7, 7, ");
  // A cut list ends with an ellipsis and the full element count inside the closing bracket.
  EXPECT_TRUE(list.ends_with("7, ... (100000 elements)]")) << list;

  // Nested lists each say where they stop; text from a stream operator is cut as well.
  std::vector<std::vector<int>> rows(3, many);
  std::string nested = debug_form(rows);
  // Each inner list is cut with its own note, and the outer list's note follows the last inner
  // list shown.
  EXPECT_NE(nested.find("... (100000 elements)], ... (3 elements)]"), std::string::npos);
  std::string streamed = debug_form(std::filesystem::path(std::string(4000, 'p')));
  // The path streams as a quoted text, so its length counts both quotes: 4000 characters plus 2
  // gives 4002.
  EXPECT_TRUE(streamed.ends_with("ppp... (length 4002)")) << streamed;

  // A multi-byte character is never split by the cut.
  std::string accents;
  for (int i = 0; i < 2000; ++i) accents += "\xC3\xA9";
  std::string cut = debug_form(accents);
  // Each é is two bytes, so 2000 of them make 4000 bytes; the cut has to land between pairs so the
  // last character shown is whole.
  EXPECT_TRUE(cut.ends_with("\xC3\xA9\"... (length 4000)")) << cut;
}

}  // namespace
