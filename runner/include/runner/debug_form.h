#pragma once

// How failure messages show a value: `runner::debug_form(value)`.
//
// Texts are quoted with escapes, numbers in decimal (floating point as the shortest text that
// reads back to the same value), booleans as words, pointers in hex or `nullptr`, containers as
// `[1, 2]` or `{key: value}`, pairs and tuples as `(a, b)`. A type of your own is shown by, in
// this order:
//   1. a specialisation `runner::DebugForm<T>` with `static std::string format(const T&)`,
//   2. a function `std::string runner_debug_form(const T&)` in T's namespace (or a friend),
//   3. its `operator<<`,
//   4. else its type name, size and bytes in hex.
// Every value's text is kept to about kDebugFormLimit bytes; longer ones end in a marker.
// Nothing here runs unless a message is being built. Optionals, variants and tuples are known
// by their shape and streams are written by the library, so that this header needs neither
// <optional>, <variant> nor <ostream>.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A text between double quotes with backslash, double quote and control bytes escaped.
std::string debug_text(std::string_view text);

// Specialise for a type you cannot add a function to (a type of another library):
//   template <> struct runner::DebugForm<lib::Colour> {
//     static std::string format(const lib::Colour& c) { return c.name(); }
//   };
template <class T>
struct DebugForm {};

// About how many bytes one value's text may take before it is shortened.
inline constexpr std::size_t kDebugFormLimit = 2048;

template <class T>
std::string debug_form(const T& value);

namespace detail {

// The text being built for one value, with the room left before it is shortened.
class DebugOut {
 public:
  explicit DebugOut(std::size_t limit) : limit_(limit) {}
  bool full() const { return text_.size() >= limit_; }
  std::size_t room() const { return full() ? 0 : limit_ - text_.size(); }
  // Punctuation and short pieces: always whole.
  void put(std::string_view piece) { text_ += piece; }
  void put(char c) { text_ += c; }
  // Text from a user's function or stream operator: cut to the room left, with a marker.
  void put_cut(std::string_view piece);
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  std::size_t limit_;
};

void put_text(DebugOut& out, std::string_view text);     // "..."
void put_text(DebugOut& out, std::u8string_view text);   // u8"..."
void put_text(DebugOut& out, std::u16string_view text);  // u"..."
void put_text(DebugOut& out, std::u32string_view text);  // U"..."
void put_text(DebugOut& out, std::wstring_view text);    // L"..."
void put_char(DebugOut& out, char c);                    // 'a'
void put_char(DebugOut& out, signed char c);             // 'a' (97)
void put_char(DebugOut& out, unsigned char c);           // 'a' (97)
void put_char(DebugOut& out, char8_t c);                 // u8'a'
void put_char(DebugOut& out, char16_t c);                // u'a'
void put_char(DebugOut& out, char32_t c);                // U'a'
void put_char(DebugOut& out, wchar_t c);                 // L'a'
void put_signed(DebugOut& out, long long value);
void put_unsigned(DebugOut& out, unsigned long long value);
void put_float(DebugOut& out, float value);
void put_float(DebugOut& out, double value);
void put_float(DebugOut& out, long double value);
void put_address(DebugOut& out, std::uintptr_t address);  // nullptr or 0x...
// The bytes of a value without a readable form (std::monostate and std::nullopt are named instead).
void put_bytes(DebugOut& out, const std::type_info& type, const void* object, std::size_t size);
// What `write` streams into a std::ostream, cut to the room left.
void put_streamed(DebugOut& out, void (*write)(std::ostream&, const void*), const void* value);
void put_elided(DebugOut& out, std::size_t count, bool known);                // ... (N elements)
void put_duration_unit(DebugOut& out, std::intmax_t num, std::intmax_t den);  // ms, s, ...

template <class T>
void put_value(DebugOut& out, const T& value);

template <class T>
inline constexpr bool is_char_v =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t>;

// Character types whose pointers and arrays hold texts.
template <class T>
inline constexpr bool is_text_char_v =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

// An optional: a template of one value type whose object may hold none.
template <class T>
struct is_optional : std::false_type {};
template <template <class> class O, class V>
  requires requires(const O<V>& o) {
    typename O<V>::value_type;
    { o.has_value() } -> std::same_as<bool>;
    { *o } -> std::same_as<const V&>;
    o.value_or(std::declval<V>());
  }
struct is_optional<O<V>> : std::true_type {};

// A variant: a template of its alternatives that tells which one it holds.
template <class T>
struct is_variant : std::false_type {};
template <template <class...> class V, class... A>
  requires(sizeof...(A) > 0) && requires(const V<A...>& v) {
    { v.index() } -> std::convertible_to<std::size_t>;
    { v.valueless_by_exception() } -> std::same_as<bool>;
  }
struct is_variant<V<A...>> : std::true_type {
  static constexpr std::size_t alternatives = sizeof...(A);
};

template <class T>
struct is_pair_or_tuple : std::false_type {};
template <class A, class B>
struct is_pair_or_tuple<std::pair<A, B>> : std::true_type {};
template <class... T>
struct is_pair_or_tuple<std::tuple<T...>> : std::true_type {};

// Blocks ordinary lookup so that only argument-dependent lookup finds a user's function.
void runner_debug_form() = delete;

template <class T>
concept has_specialisation = requires(const T& v) {
  { DebugForm<T>::format(v) } -> std::convertible_to<std::string_view>;
};

template <class T>
concept has_adl_form = requires(const T& v) {
  { runner_debug_form(v) } -> std::convertible_to<std::string_view>;
};

template <class T>
concept has_stream_operator = requires(std::ostream& os, const T& v) {
  os << v;
};

// A stream that is only convertible to std::ostream&: the standard's own inserters (members
// and templates) do not accept it, so only an inserter written for T itself is found. Used
// for enumerations, which would otherwise print through a promotion to int or char.
struct ProbeStream {
  operator std::ostream&() const;
};
template <class T>
concept has_own_stream_operator = requires(const ProbeStream& os, const T& v) {
  os << v;
};

// String classes (with their own traits) of a text character type.
template <class T>
concept is_string_class = requires(const T& v) {
  typename T::traits_type;
  typename T::value_type;
  { v.data() } -> std::convertible_to<const typename T::value_type*>;
  { v.size() } -> std::convertible_to<std::size_t>;
}
&&is_text_char_v<typename T::value_type>;

template <class T>
concept is_smart_pointer = requires(const T& v) {
  typename T::element_type;
  v.get();
}
&&std::is_pointer_v<decltype(std::declval<const T&>().get())>;

template <class T>
concept is_duration = requires(const T& v) {
  typename T::rep;
  T::period::num;
  T::period::den;
  v.count();
}
&&std::is_arithmetic_v<typename T::rep>;

template <class T>
concept is_range = requires(const T& v) {
  std::begin(v);
  std::end(v);
};

template <class T>
using range_element_t = std::remove_cvref_t<decltype(*std::begin(std::declval<const T&>()))>;

// (A range of itself, like a file system path, is not listed: it would never end.)
template <class T>
concept is_listable = is_range<T> && !std::is_same_v<range_element_t<T>, T>;

template <class T>
concept has_size = requires(const T& v) {
  { std::size(v) } -> std::convertible_to<std::size_t>;
};

template <class C>
std::basic_string_view<C> bounded_text(const C* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != C()) ++n;
  return {text, n};
}

template <class C>
void put_c_string(DebugOut& out, const C* text) {
  if (text == nullptr) {
    out.put("nullptr");
  } else {
    put_text(out, std::basic_string_view<C>(text));
  }
}

template <class T>
void put_integer(DebugOut& out, T value) {
  if constexpr (sizeof(T) <= sizeof(long long)) {
    if constexpr (std::is_signed_v<T>) {
      put_signed(out, static_cast<long long>(value));
    } else {
      put_unsigned(out, static_cast<unsigned long long>(value));
    }
  } else {
    // Wider than the standard types (a compiler extension): digits by hand.
    using U = std::make_unsigned_t<T>;
    bool negative = false;
    if constexpr (std::is_signed_v<T>) negative = value < 0;
    U magnitude = negative ? U(0) - static_cast<U>(value) : static_cast<U>(value);
    char digits[64];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) out.put('-');
    while (n > 0) out.put(digits[--n]);
  }
}

template <class Range>
void put_range(DebugOut& out, const Range& range) {
  constexpr bool keyed = requires {
    typename Range::key_type;
  };
  constexpr bool mapped = requires {
    typename Range::mapped_type;
    requires std::tuple_size<range_element_t<Range>>::value == 2;
  };
  out.put(keyed ? '{' : '[');
  std::size_t shown = 0;
  for (auto it = std::begin(range), end = std::end(range); it != end; ++it) {
    if (shown != 0) out.put(", ");
    if (out.full()) {
      if constexpr (has_size<Range>) {
        put_elided(out, static_cast<std::size_t>(std::size(range)), true);
      } else {
        put_elided(out, 0, false);
      }
      break;
    }
    if constexpr (mapped) {
      const auto& [key, mapped_value] = *it;
      put_value(out, key);
      out.put(": ");
      put_value(out, mapped_value);
    } else {
      put_value(out, *it);
    }
    ++shown;
  }
  out.put(keyed ? '}' : ']');
}

template <class Tuple, std::size_t... I>
void put_tuple(DebugOut& out, [[maybe_unused]] const Tuple& tuple, std::index_sequence<I...>) {
  using std::get;  // a tuple's own is found beside it
  out.put('(');
  ((out.put(I == 0 ? "" : ", "), put_value(out, get<I>(tuple))), ...);
  out.put(')');
}

template <class Variant, std::size_t... I>
void put_alternative(DebugOut& out, const Variant& variant, std::index_sequence<I...>) {
  using std::get;
  const std::size_t held = variant.index();
  ((held == I ? put_value(out, get<I>(variant)) : void()), ...);
}

template <class T>
void write_streamed(std::ostream& stream, const void* value) {
  stream << *static_cast<const T*>(value);
}

template <class T>
void put_value(DebugOut& out, const T& value) {
  if constexpr (has_specialisation<T>) {
    out.put_cut(std::string_view(DebugForm<T>::format(value)));
  } else if constexpr (has_adl_form<T>) {
    out.put_cut(std::string_view(runner_debug_form(value)));
  } else if constexpr (std::is_same_v<T, bool>) {
    out.put(value ? "true" : "false");
  } else if constexpr (std::is_null_pointer_v<T>) {
    out.put("nullptr");
  } else if constexpr (is_char_v<T>) {
    put_char(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    put_integer(out, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double> ||
                  std::is_same_v<T, long double>) {
      put_float(out, value);
    } else {
      put_float(out, static_cast<long double>(value));  // extended types of the compiler
    }
  } else if constexpr (std::is_same_v<T, std::byte>) {
    out.put("0x");
    static constexpr char hex[] = "0123456789abcdef";
    auto b = static_cast<unsigned>(value);
    out.put(hex[b >> 4]);
    out.put(hex[b & 0xF]);
  } else if constexpr (std::is_array_v<T> &&
                       is_text_char_v<std::remove_cv_t<std::remove_extent_t<T>>>) {
    // A character array holds a text up to its first null character.
    put_text(out, bounded_text(value, std::extent_v<T>));
  } else if constexpr (std::is_pointer_v<T> &&
                       is_text_char_v<std::remove_cv_t<std::remove_pointer_t<T>>>) {
    put_c_string(out, static_cast<const std::remove_cv_t<std::remove_pointer_t<T>>*>(value));
  } else if constexpr (std::is_pointer_v<T>) {
    put_address(out, reinterpret_cast<std::uintptr_t>(value));
  } else if constexpr (std::is_function_v<T>) {
    put_address(out, reinterpret_cast<std::uintptr_t>(&value));
  } else if constexpr (std::is_member_pointer_v<T>) {
    // Would otherwise stream as a boolean.
    if (value == nullptr) {
      out.put("nullptr");
    } else {
      put_bytes(out, typeid(T), &value, sizeof(T));
    }
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    put_text(out, std::string_view(value));
  } else if constexpr (is_string_class<T>) {
    using C = typename T::value_type;
    put_text(out, std::basic_string_view<C>(value.data(), value.size()));
  } else if constexpr (is_smart_pointer<T>) {
    put_address(out, reinterpret_cast<std::uintptr_t>(value.get()));
  } else if constexpr (is_optional<T>::value) {
    if (value.has_value()) {
      put_value(out, *value);
    } else {
      out.put("nullopt");
    }
  } else if constexpr (is_variant<T>::value) {
    if (value.valueless_by_exception()) {
      out.put("valueless");
    } else {
      put_alternative(out, value, std::make_index_sequence<is_variant<T>::alternatives>());
    }
  } else if constexpr (is_pair_or_tuple<T>::value) {
    put_tuple(out, value, std::make_index_sequence<std::tuple_size_v<T>>());
  } else if constexpr (is_duration<T>) {
    put_value(out, value.count());
    put_duration_unit(out, T::period::num, T::period::den);
  } else if constexpr (is_listable<T>) {
    put_range(out, value);
  } else if constexpr (std::is_enum_v<T> && has_own_stream_operator<T>) {
    put_streamed(out, &write_streamed<T>, __builtin_addressof(value));
  } else if constexpr (std::is_enum_v<T>) {
    put_integer(out, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (has_stream_operator<T>) {
    put_streamed(out, &write_streamed<T>, __builtin_addressof(value));
  } else {
    put_bytes(out, typeid(T), __builtin_addressof(value), sizeof(T));
  }
}

}  // namespace detail

// The text of `value` as failure messages show it.
template <class T>
std::string debug_form(const T& value) {
  detail::DebugOut out(kDebugFormLimit);
  detail::put_value(out, value);
  return out.take();
}

RUNNER_END_NAMESPACE
