/*
 * Checks duplicate_name_error, which looks through a list of cases for two with the same name and
 * describes the first such pair with both places they were made. An empty list or all-distinct
 * names give nothing; a case without a source file is described as made at run time.
 */
#include "cli/duplicate_names.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

TestCase make_case(const char* name, const char* file = "", std::size_t line = 0) {
  CaseDescriptor d;
  d.source_file = file;
  d.start_line = line;
  return make_dynamic_case(name, TestBody::check([] { return CheckResult::success(); }), d);
}

TEST(DuplicateNames, UniqueNamesPass) {
  EXPECT_EQ(duplicate_name_error({}), std::nullopt);
  EXPECT_EQ(duplicate_name_error({make_case("a::b"), make_case("a"), make_case("b::a")}),
            std::nullopt);
}

TEST(DuplicateNames, FirstSharedNameWithBothLocations) {
  // "p::q" is reported rather than "z", although z comes first, because the second "p::q" appears
  // in the list before the second "z".
  EXPECT_EQ(duplicate_name_error({make_case("z", "z.cpp", 1), make_case("p::q", "one.cpp", 7),
                                  make_case("m"), make_case("p::q", "two.cpp", 3),
                                  make_case("z", "z.cpp", 9)}),
            "two checks are named \"p::q\": one.cpp:7 and two.cpp:3");
  // The newline in the name is printed as an escaped \n inside the quotes.
  EXPECT_EQ(duplicate_name_error({make_case("x\ny"), make_case("x\ny", "f.cpp", 2)}),
            "two checks are named \"x\\ny\": made at run time and f.cpp:2");
}

}  // namespace
}  // namespace runner
