/*
 * Tests parse_unsigned against a table of texts. One leading plus sign and leading zeros are
 * accepted. The empty text has its own error, any other stray character is an invalid digit, and
 * values above the 64-bit maximum are too large. The reason text of each error is also fixed here.
 */
#include "core/number.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

struct NumberCase {
  const char* text;
  std::variant<std::uint64_t, NumberError> expected;
};

TEST(ParseUnsigned, FollowsTheNumberRule) {
  // "18446744073709551615" is the largest value that fits, and one more is too_large. A lone sign
  // is an invalid digit, not an empty number, and so are a minus sign and surrounding spaces.
  const NumberCase cases[] = {
      {"0", std::uint64_t{0}},
      {"+4", std::uint64_t{4}},
      {"007", std::uint64_t{7}},
      {"18446744073709551615", std::uint64_t{18446744073709551615ull}},
      {"", NumberError::empty},
      {"+", NumberError::invalid_digit},
      {"-", NumberError::invalid_digit},
      {"-1", NumberError::invalid_digit},
      {"++1", NumberError::invalid_digit},
      {" 1", NumberError::invalid_digit},
      {"1 ", NumberError::invalid_digit},
      {"1a", NumberError::invalid_digit},
      {"18446744073709551616", NumberError::too_large},
      {"99999999999999999999999", NumberError::too_large},
  };
  for (const auto& c : cases) {
    // The input is quoted so that leading or trailing spaces stay visible in a failure.
    EXPECT_EQ(parse_unsigned(c.text), c.expected) << "input: '" << c.text << "'";
  }
}

TEST(ParseUnsigned, ReasonTexts) {
  EXPECT_EQ(reason_text(NumberError::empty), "cannot parse integer from empty string");
  EXPECT_EQ(reason_text(NumberError::invalid_digit), "invalid digit found in string");
  EXPECT_EQ(reason_text(NumberError::too_large), "number too large to fit in target type");
}

}  // namespace
}  // namespace runner
