#include <gtest/gtest.h>

#include <ios>
#include <sstream>
#include <string>
#include <string_view>

#include "runner/message_stream.h"

namespace {

struct Celsius {
  int degrees;
  friend std::ostream& operator<<(std::ostream& out, const Celsius& c) {
    return out << c.degrees << " C";
  }
};

// What a note shows is what a std::ostringstream shows for the same pieces, whether the library
// writes a piece (numbers, texts, pointers, flags) or the piece's own operator<< does.
template <class... Pieces>
void expect_as_a_stream(const Pieces&... pieces) {
  std::ostringstream expected;
  (expected << ... << pieces);
  runner::detail::MessageStream note;
  (note << ... << pieces);
  EXPECT_EQ(note.take_note(), expected.str());
}

TEST(MessageStream, ShowsWhatAStreamShows) {
  const char* text = "row ";
  std::string owned = "owned";
  int value = 42;
  expect_as_a_stream("row ", 7, ' ', 'x', true, false);
  expect_as_a_stream(text, owned, std::string_view("view"), -3L, 4000000000UL, -5LL, 6ULL);
  expect_as_a_stream(0.1 + 0.2, 1e300, 2.5f, 0.5L, static_cast<short>(-2),
                     static_cast<unsigned short>(9), 3u);
  expect_as_a_stream(std::hex, 255, std::dec, 255, std::boolalpha, true);
  expect_as_a_stream(static_cast<signed char>('a'), static_cast<unsigned char>('b'), nullptr);
  expect_as_a_stream(&value, Celsius{21});
}

TEST(MessageStream, NothingStreamedIsNoNote) {
  runner::detail::MessageStream note;
  EXPECT_EQ(note.take_note(), "");
}

}  // namespace
