/*
 * Checks how generated table cases get their names and how a namespace path is read from
 * compiler-given names. case_names gives each case its label if it has one, else its printed form
 * when that is short and unique, else its index. printed_form supplies that printed form only for
 * readable values. split_type_list turns a type list written in source into unqualified names. The
 * scope tests require the path taken from a mangled type name to match the one taken from a
 * function's pretty name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/generated_cases.h"
#include "core/scope_name.h"

namespace runner {
namespace {

using detail::CaseNaming;

// A case with a label, with a printed form only, with neither.
CaseNaming label(std::string text) {
  // A CaseNaming holds a has-label flag, the label and the printed form, in that order.
  return {true, std::move(text), {}};
}
CaseNaming printed(std::string text) {
  return {false, {}, std::move(text)};
}
CaseNaming unnamed() {
  return {};
}

TEST(CaseNames, LabelThenShortUniquePrintedFormThenIndex) {
  struct Case {
    const char* what;
    std::vector<CaseNaming> cases;
    std::vector<std::string> expected;
  };
  const std::string long_form(33, 'x');
  // A printed form of 33 characters is too long while 32 is kept; a form shared by two cases sends
  // both to their index; a form containing :: is not used; and a form equal to another case's name
  // or index gives way to its own index.
  const Case cases[] = {
      {"printed forms", {printed("1"), printed("2"), printed("10")}, {"1", "2", "10"}},
      {"labels win", {label("empty"), printed("\" \"")}, {"empty", "\" \""}},
      {"no printed form", {unnamed(), label("named"), unnamed()}, {"0", "named", "2"}},
      {"shared printed form",
       {printed("\"a\""), printed("\"b\""), printed("\"a\"")},
       {"0", "\"b\"", "2"}},
      {"too long",
       {printed(long_form), printed(std::string(32, 'y'))},
       {"0", std::string(32, 'y')}},
      {"qualified form", {printed("Colour::red"), printed("green")}, {"0", "green"}},
      {"printed like a label", {label("x"), printed("x")}, {"x", "1"}},
      {"empty label", {label(""), unnamed()}, {"", "1"}},
      // The two ones take 0 and 1, so the zero cannot be named 0.
      {"printed like an index", {printed("1"), printed("1"), printed("0")}, {"0", "1", "2"}},
      {"chain of indexes",
       {printed("9"), printed("9"), printed("1"), printed("2")},
       {"0", "1", "2", "3"}},
      {"empty table", {}, {}},
  };
  // In the chain row the two 9s take indexes 0 and 1, the 1 then clashes and takes 2, and that
  // pushes the 2 to 3.
  for (const Case& c : cases) EXPECT_EQ(case_names(c.cases), c.expected) << c.what;
}

// Has no hook, stream operator or range, so it has no printed form.
struct NoForm {
  int n = 0;
};

TEST(PrintedForm, ReadableValuesOnlyAndNeverAnAddress) {
  using detail::printed_form;
  int x = 3;
  EXPECT_EQ(printed_form(x), "3");
  EXPECT_EQ(printed_form(std::string("a b")), "\"a b\"");
  EXPECT_EQ(printed_form("text"), "\"text\"");
  EXPECT_EQ(printed_form(static_cast<const char*>("text")), "\"text\"");
  // Raw, smart and member pointers all give an empty form, so no case is ever named after an
  // address.
  EXPECT_EQ(printed_form(&x), "");
  EXPECT_EQ(printed_form(std::make_unique<int>(1)), "");
  EXPECT_EQ(printed_form(&NoForm::n), "");
  EXPECT_EQ(printed_form(NoForm{}), "");
}

TEST(SplitTypeList, TopLevelCommasAndNoQualifiers) {
  EXPECT_EQ(split_type_list("int"), std::vector<std::string>{"int"});
  EXPECT_EQ(split_type_list("int, double, std::string"),
            (std::vector<std::string>{"int", "double", "string"}));
  // Commas inside angle brackets or parentheses do not split the list, and qualifiers are dropped
  // inside template arguments too.
  EXPECT_EQ(split_type_list("std::map<int, std::vector<long>>, ::a::b_2::Node, (char)"),
            (std::vector<std::string>{"map<int, vector<long>>", "Node", "(char)"}));
  // The > in (1 > 0) sits inside parentheses, so it does not close the angle bracket.
  EXPECT_EQ(split_type_list("std::array<int, (1 > 0) + 2>, unsigned long"),
            (std::vector<std::string>{"array<int, (1 > 0) + 2>", "unsigned long"}));
  // An empty list gives no names at all.
  EXPECT_EQ(split_type_list(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace runner

// Types and functions declared in the namespaces a check might be declared in.
struct AtGlobalScope {};
// __PRETTY_FUNCTION__ holds the function's qualified signature, which scope_from_function_name
// parses in the second scope test.
[[maybe_unused]] static const char* at_global_scope() { return __PRETTY_FUNCTION__; }
namespace outer {
struct Plain {};
[[maybe_unused]] static const char* plain() { return __PRETTY_FUNCTION__; }
namespace inner {
struct Nested {};
[[maybe_unused]] static const char* nested() { return __PRETTY_FUNCTION__; }
}
namespace {
// Hidden sits in an anonymous namespace inside outer, so the path expected for it is just outer::.
struct Hidden {};
[[maybe_unused]] const char* hidden() { return __PRETTY_FUNCTION__; }
namespace deeper {
struct Hidden {};
[[maybe_unused]] const char* hidden() { return __PRETTY_FUNCTION__; }
}  // namespace deeper
}  // namespace
inline namespace v2 {
struct Versioned {};
[[maybe_unused]] static const char* versioned() { return __PRETTY_FUNCTION__; }
}
}  // namespace outer
namespace {
struct FileLocal {};
[[maybe_unused]] const char* file_local() { return __PRETTY_FUNCTION__; }
}

namespace {

template <class T>
std::string scope_of() {
  // On g++ and clang typeid(T).name() is a mangled name, and scope_from_type_name takes the
  // namespace path from it.
  return runner::scope_from_type_name(typeid(T).name());
}

TEST(ScopeOf, NamespacePathWithoutAnonymousNamespaces) {
  // Global and file-local types both give an empty path, since anonymous namespaces are left out.
  EXPECT_EQ(scope_of<AtGlobalScope>(), "");
  EXPECT_EQ(scope_of<FileLocal>(), "");
  EXPECT_EQ(scope_of<outer::Plain>(), "outer::");
  EXPECT_EQ(scope_of<outer::inner::Nested>(), "outer::inner::");
  EXPECT_EQ(scope_of<outer::Hidden>(), "outer::");
  EXPECT_EQ(scope_of<outer::deeper::Hidden>(), "outer::deeper::");
  // An inline namespace stays: the compiler names it in the type, and g++ gives no way to tell.
  EXPECT_EQ(scope_of<outer::Versioned>(), "outer::v2::");
  // Text that is not a mangled name gives an empty path.
  EXPECT_EQ(runner::scope_from_type_name("not a mangled name"), "");
}

// g++ names declared checks' namespaces by a function beside them: the same paths.
TEST(ScopeOf, FunctionNameGivesTheSamePathAsTheTypeName) {
#if defined(__clang__)
  GTEST_SKIP() << "clang builds name the namespaces by a type";
#else
  // Each function sits in the same scope as the type it is compared with, so both ways of reading
  // the path must agree.
  EXPECT_EQ(runner::scope_from_function_name(at_global_scope()), scope_of<AtGlobalScope>());
  EXPECT_EQ(runner::scope_from_function_name(file_local()), scope_of<FileLocal>());
  EXPECT_EQ(runner::scope_from_function_name(outer::plain()), scope_of<outer::Plain>());
  EXPECT_EQ(runner::scope_from_function_name(outer::inner::nested()),
            scope_of<outer::inner::Nested>());
  EXPECT_EQ(runner::scope_from_function_name(outer::hidden()), scope_of<outer::Hidden>());
  EXPECT_EQ(runner::scope_from_function_name(outer::deeper::hidden()),
            scope_of<outer::deeper::Hidden>());
  EXPECT_EQ(runner::scope_from_function_name(outer::versioned()), scope_of<outer::Versioned>());
  // A name with no parameter list gives an empty path.
  EXPECT_EQ(runner::scope_from_function_name("no parameter list"), "");
#endif
}

}  // namespace
