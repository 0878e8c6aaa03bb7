#pragma once

// Equality as assertions use it: C strings compare by their text, never by address, and a null
// C string is equal only to another null one (it never reaches a string comparison that would
// read through it).

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Two C strings by content; null only equals null.
template <class C>
bool c_string_equal(const C* left, const C* right) {
  if (left == nullptr || right == nullptr) return left == right;
  return std::basic_string_view<C>(left) == std::basic_string_view<C>(right);
}

namespace detail {

template <class T>
inline constexpr bool is_text_unit_v =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

// The character type of a C string pointer (`const char*`, `char*`, `const wchar_t*`, ...).
template <class T>
struct c_string_unit {};
template <class C>
requires is_text_unit_v<std::remove_cv_t<C>>
struct c_string_unit<C*> {
  using type = std::remove_cv_t<C>;
};

template <class T>
concept c_string = requires {
  typename c_string_unit<std::remove_cv_t<T>>::type;
};

// A character array holds its text up to the first null character.
template <class T>
concept char_array = std::is_array_v<T> && std::extent_v<T>
!= 0 && is_text_unit_v<std::remove_cv_t<std::remove_extent_t<T>>>;

template <class T>
struct text_unit {
  using type = void;
};
template <c_string T>
struct text_unit<T> {
  using type = typename c_string_unit<std::remove_cv_t<T>>::type;
};
template <char_array T>
struct text_unit<T> {
  using type = std::remove_cv_t<std::remove_extent_t<T>>;
};

// What a value reads as when the other side is a C string: absent for a null pointer.
template <class C, class T>
bool as_text(const T& value, std::basic_string_view<C>& text) {
  if constexpr (c_string<T>) {
    if (value == nullptr) return false;
    text = std::basic_string_view<C>(value);
  } else if constexpr (char_array<T>) {
    std::size_t n = 0;
    while (n < std::extent_v<T> && value[n] != C()) ++n;
    text = std::basic_string_view<C>(value, n);
  } else {
    text = std::basic_string_view<C>(value);
  }
  return true;
}

// When one side is a C string and the other a text of the same character type (C string,
// character array, string or string view), they compare by content.
template <class T, class C>
inline constexpr bool reads_as_text_of =
    !std::is_null_pointer_v<T> &&
    (c_string<T> || char_array<T> ? std::is_same_v<typename text_unit<T>::type, C>
                                  : std::is_convertible_v<const T&, std::basic_string_view<C>>);

// Integers of different signedness compare by value (-1 is less than 0u, never equal to
// UINT_MAX), which is what the writer of `v.size() == 3` means.
template <class T>
inline constexpr bool is_plain_integer_v =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !is_text_unit_v<T>;
template <class L, class R>
inline constexpr bool mixed_sign_integers =
    is_plain_integer_v<std::remove_cv_t<L>> && is_plain_integer_v<std::remove_cv_t<R>> &&
    std::is_signed_v<L> != std::is_signed_v<R>;

template <class L, class R>
constexpr bool compares_as_text() {
  if constexpr (c_string<L>) {
    return reads_as_text_of<R, typename text_unit<L>::type>;
  } else if constexpr (c_string<R>) {
    return reads_as_text_of<L, typename text_unit<R>::type>;
  } else if constexpr (char_array<L> && char_array<R>) {
    return std::is_same_v<typename text_unit<L>::type, typename text_unit<R>::type>;
  } else {
    return false;
  }
}

}  // namespace detail

// `left == right`, except that C strings and character arrays compare by content (null-safe).
template <class L, class R>
bool values_equal(const L& left, const R& right) {
  if constexpr (detail::compares_as_text<L, R>()) {
    using C = std::conditional_t<detail::c_string<L> || detail::char_array<L>,
                                 typename detail::text_unit<L>::type,
                                 typename detail::text_unit<R>::type>;
    std::basic_string_view<C> l, r;
    bool has_left = detail::as_text<C>(left, l);
    bool has_right = detail::as_text<C>(right, r);
    if (!has_left || !has_right) return has_left == has_right;
    return l == r;
  } else if constexpr (detail::mixed_sign_integers<L, R>) {
    return std::cmp_equal(left, right);
  } else {
    return left == right;
  }
}

// `left != right`, with C strings compared by content as in values_equal.
template <class L, class R>
bool values_differ(const L& left, const R& right) {
  if constexpr (detail::compares_as_text<L, R>()) {
    return !values_equal(left, right);
  } else if constexpr (detail::mixed_sign_integers<L, R>) {
    return std::cmp_not_equal(left, right);
  } else {
    return left != right;
  }
}

RUNNER_END_NAMESPACE
