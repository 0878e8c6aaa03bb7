#pragma once

// Where the pieces streamed after an assertion (`RUNNER_ASSERT(x) << "row " << i`) and into
// RUNNER_INFO go: a std::ostream of the library's. Numbers, texts, pointers and the stream
// flags (std::hex, ...) are written by the library, so a file that streams them needs no
// <ostream>; any other piece is written with its own operator<<.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {

class MessageStream {
 public:
  // A failure's note: its stream is made with the first piece and freed by the report.
  MessageStream() = default;
  // Pieces go to `out` (a context line being written).
  explicit MessageStream(std::ostream& out) : out_(&out) {}

  template <class T>
  MessageStream& operator<<(const T& piece) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_array_v<U>) {
      return *this << static_cast<const std::remove_extent_t<T>*>(piece);
    } else if constexpr (std::is_same_v<U, std::string>) {
      put(std::string_view(piece));
    } else if constexpr (std::is_same_v<U, std::string_view> || std::is_same_v<U, bool> ||
                         std::is_same_v<U, char> || std::is_same_v<U, signed char> ||
                         std::is_same_v<U, unsigned char> || std::is_same_v<U, short> ||
                         std::is_same_v<U, unsigned short> || std::is_same_v<U, int> ||
                         std::is_same_v<U, unsigned> || std::is_same_v<U, long> ||
                         std::is_same_v<U, unsigned long> || std::is_same_v<U, long long> ||
                         std::is_same_v<U, unsigned long long> || std::is_same_v<U, float> ||
                         std::is_same_v<U, double> || std::is_same_v<U, long double> ||
                         std::is_same_v<U, std::nullptr_t>) {
      put(piece);
    } else if constexpr (std::is_pointer_v<U> &&
                         (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, char> ||
                          std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, signed char> ||
                          std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>,
                                         unsigned char>)) {
      put(static_cast<const std::remove_cv_t<std::remove_pointer_t<U>>*>(piece));
    } else if constexpr (std::is_pointer_v<U> && std::is_object_v<std::remove_pointer_t<U>> &&
                         !std::is_volatile_v<std::remove_pointer_t<U>>) {
      put(static_cast<const void*>(piece));
    } else if constexpr (std::is_same_v<U, std::ios_base&(std::ios_base&)>) {
      put(&piece);
    } else {
      out() << piece;
    }
    return *this;
  }

  // The stream the pieces go to (made for a note on first use).
  std::ostream& out();
  // What was streamed into a note, and its stream freed.
  std::string take_note() const;

 private:
  void put(std::string_view text);
  void put(const char* text);
  void put(const signed char* text);
  void put(const unsigned char* text);
  void put(const void* address);
  void put(std::nullptr_t);
  void put(bool value);
  void put(char value);
  void put(signed char value);
  void put(unsigned char value);
  void put(short value);
  void put(unsigned short value);
  void put(int value);
  void put(unsigned value);
  void put(long value);
  void put(unsigned long value);
  void put(long long value);
  void put(unsigned long long value);
  void put(float value);
  void put(double value);
  void put(long double value);
  void put(std::ios_base& (*flags)(std::ios_base&));

  // A note's stream is made and freed where it is used, never copied.
  mutable std::ostream* out_ = nullptr;
  mutable bool owned_ = false;
};

}  // namespace detail
RUNNER_END_NAMESPACE
