/*
 * Pins the positions of the capability names the terminal code looks up, then compares every
 * position of all three name lists with the lists exported by the system libtinfo.
 */
#include "report/terminfo/capability_names.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/tic.h"

namespace runner {
namespace {

TEST(CapabilityNames, ConsultedCapabilitiesSitAtTheirCompiledPositions) {
  // A compiled description stores its values by index, so the table sizes and these indices must
  // match that layout.
  ASSERT_EQ(boolean_capability_names().size(), 44u);
  ASSERT_EQ(number_capability_names().size(), 39u);
  ASSERT_EQ(string_capability_names().size(), 414u);
  EXPECT_EQ(number_capability_names()[13], "colors");
  const auto strings = string_capability_names();
  EXPECT_EQ(strings[39], "sgr0");
  EXPECT_EQ(strings[131], "sgr");
  EXPECT_EQ(strings[297], "op");
  EXPECT_EQ(strings[359], "setaf");
  EXPECT_EQ(strings[360], "setab");
}

// The machine's terminfo library exports the same three lists; every position must agree.
TEST(CapabilityNames, AgreeWithTheSystemTerminfoLibrary) {
  // Reads the three exported name arrays through ctypes with the same lengths and prints each
  // array as one space-separated line.
  const std::string script =
      "import ctypes\n"
      "lib = ctypes.CDLL('libtinfo.so.6')\n"
      "for table, n in (('boolnames', 44), ('numnames', 39), ('strnames', 414)):\n"
      "    print(' '.join(v.decode() for v in (ctypes.c_char_p * n).in_dll(lib, table)))\n";
  std::string out = test_support::shell_output("python3 -c \"" + script + "\" 2>/dev/null");
  if (out.empty()) GTEST_SKIP() << "python3 or libtinfo.so.6 not available";
  std::istringstream lines(out);
  const std::span<const std::string_view> ours[] = {
      boolean_capability_names(), number_capability_names(), string_capability_names()};
  for (const auto& table : ours) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream words(line);
    std::string word;
    std::size_t i = 0;
    // Each word must fit within our table and match its position, and the final count must equal
    // the table size, so neither list may be longer than the other.
    while (words >> word) {
      ASSERT_LT(i, table.size());
      EXPECT_EQ(table[i], word) << "position " << i;
      ++i;
    }
    EXPECT_EQ(i, table.size());
  }
}

}  // namespace
}  // namespace runner
