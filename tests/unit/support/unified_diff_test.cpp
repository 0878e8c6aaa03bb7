/*
 * Tests test_support::unified_diff over small texts. The table pairs an expected and an actual
 * text with the hunks the diff should contain. The two header lines are added in the loop, and
 * equal texts must yield an empty string without headers.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/golden.h"

namespace {

TEST(UnifiedDiff, ShowsOnlyTheChangedLinesWithTheirContext) {
  struct DiffCase {
    const char* what;
    std::string expected;
    std::string actual;
    std::string diff;  // without the two header lines
  };
  const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  const DiffCase table[] = {
      {"equal texts", ten, ten, ""},
      {"one line changed in the middle", ten, "1\n2\n3\n4\n5\nsix\n7\n8\n9\n10\n",
       "@@ -3,7 +3,7 @@\n 3\n 4\n 5\n-6\n+six\n 7\n 8\n 9\n"},
      {"a line added at the start", "a\nb\n", "new\na\nb\n", "@@ -1,2 +1,3 @@\n+new\n a\n b\n"},
      {"a line removed at the end", "a\nb\nc\n", "a\nb\n", "@@ -1,3 +1,2 @@\n a\n b\n-c\n"},
      {"changes far apart make two hunks", ten, "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n",
       "@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+ten\n"},
      {"changes close together share a hunk", ten, "1\ntwo\n3\n4\n5\n6\n7\neight\n9\n10\n",
       "@@ -1,10 +1,10 @@\n 1\n-2\n+two\n 3\n 4\n 5\n 6\n 7\n-8\n+eight\n 9\n 10\n"},
      {"only the final newline differs", "a\nb\n", "a\nb",
       "@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
      {"everything from nothing", "", "x\n", "@@ -0,0 +1,1 @@\n+x\n"},
  };
  for (const DiffCase& c : table) {
    const std::string diff = test_support::unified_diff(c.expected, c.actual, "golden", "actual");
    if (c.diff.empty()) {
      EXPECT_EQ(diff, "") << c.what;
    } else {
      EXPECT_EQ(diff, "--- golden\n+++ actual\n" + c.diff) << c.what;
    }
  }
}

}  // namespace
