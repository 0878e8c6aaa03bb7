/*
 * Tests utf8_lossy, which keeps valid UTF-8 and puts the replacement sequence r in place of each
 * maximal invalid subpart. Also tests debug_text, which wraps a text in double quotes, escapes
 * quotes, backslashes and control characters, and passes valid multibyte UTF-8 through unchanged.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include "runner/debug_form.h"

namespace runner {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  // A valid lead byte followed by its valid continuation bytes forms one subpart, even if it is
  // cut short, so it costs one r. A byte that cannot continue the sequence starts a new subpart.
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xFF", r},
      {"a\xC3", "a" + r},               // truncated two-byte sequence
      {"\xE2\x82", r},                  // truncated three-byte sequence: one subpart
      {"\xE2\x82" "a", r + "a"},
      {"\xED\xA0\x80", r + r + r},      // surrogate: each byte on its own
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", r + r},              // overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out);
}

TEST(DebugText, QuotesAndEscapes) {
  EXPECT_EQ(debug_text("High"), "\"High\"");
  EXPECT_EQ(debug_text("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(debug_text("\n\t\r"), "\"\\n\\t\\r\"");
  // Control bytes without a named escape, and invalid bytes, both become a two-digit lowercase \x
  // escape.
  EXPECT_EQ(debug_text("\x1b"), "\"\\x1b\"");
  EXPECT_EQ(debug_text("\xff"), "\"\\xff\"");
  EXPECT_EQ(debug_text("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
}

}  // namespace
}  // namespace runner
