/*
 * Provides composable matchers for RUNNER_EXPECT_THAT and RUNNER_ASSERT_THAT, and the glue that
 * turns a value and a matcher into an assertion verdict. The macros split their arguments:
 * everything but the last is the value, and the last is the matcher, built in a lambda that sees
 * namespace matchers unqualified. match_verdict then calls matches_as, and only on a mismatch
 * builds the description, the value's debug form and any explanation. Every matcher and combinator
 * goes through matches_as, describe_as and explain_as, so a plain value anywhere stands for
 * eq(value) and a missing explain yields no reason. Combinators keep their matchers in a
 * MatcherList and reach them by folding over apply, in the order given.
 */
#pragma once

// Matchers for RUNNER_EXPECT_THAT(value, matcher) and RUNNER_ASSERT_THAT(value, matcher):
//   RUNNER_EXPECT_THAT(names, contains(starts_with("al")));
//   RUNNER_ASSERT_THAT(parse(text), has_value(ge(0)));
// A plain value where a matcher is expected means eq(value). A matcher of your own is any type
// with `bool matches(const T&) const` and `std::string describe() const`, and optionally
// `std::string explain(const T&) const`, which says why a value did not match. Descriptions and
// explanations are only built when the assertion fails.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runner/assert.h"
#include "runner/debug_form.h"
#include "runner/expression.h"
#include "runner/fixed_list.h"
#include "runner/values_equal.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {

// Satisfied when M can judge a T and describe itself. matches_as tries this before treating M as a
// plain expected value, so a type that is both is used as a matcher.
template <class M, class T>
concept matcher_for = requires(const M& m, const T& value) {
  { m.matches(value) } -> std::convertible_to<bool>;
  { m.describe() } -> std::convertible_to<std::string>;
};

// An optional member. explain_as calls it only when this and matcher_for both hold, so an explain
// taking the wrong type is passed over rather than rejected.
template <class M, class T>
concept explains = requires(const M& m, const T& value) {
  { m.explain(value) } -> std::convertible_to<std::string>;
};

// Checked without a value type. describe_as uses it to tell a matcher from a plain value, and a
// plain value is described as "equal to" its debug form.
template <class M>
concept describes = requires(const M& m) {
  { m.describe() } -> std::convertible_to<std::string>;
};

// A type of the user's with one `matches` member function, meant as a matcher.
template <class M>
concept has_matches_member = requires { &M::matches; };

// A plain expected value that values_equal can compare the value with.
template <class M, class T>
concept comparable_as_expected =
    compares_as_text<T, M>() || mixed_sign_integers<T, M> ||
    requires(const T& value, const M& expected) { value == expected; };

// A matcher, or a plain value that stands for eq(value). A misuse is named in one line before
// the compiler's own words about operator==.
template <class M, class T>
bool matches_as(const M& m, const T& value) {
  // The branches are tried in order: a real matcher, then a plain value, then two compile-time
  // errors. For example, matches_as(3, std::size_t{3}) takes the second branch, and values_equal
  // compares the int and the size_t by value, so it holds.
  if constexpr (matcher_for<M, T>) {
    return static_cast<bool>(m.matches(value));
  } else if constexpr (comparable_as_expected<M, T>) {
    return values_equal(value, m);
  } else if constexpr (has_matches_member<M>) {
    // Reached for a type that has a matches member whose parameter does not accept T. The return
    // after each static_assert only keeps the function well formed.
    static_assert(always_false<M>,
                  "this matcher does not fit the value: a matcher needs `bool matches(const T&) "
                  "const` taking the value's type, and `std::string describe() const`");
    return false;
  } else {
    static_assert(always_false<M>,
                  "the matcher argument is neither a matcher nor a value that == compares with "
                  "the value");
    return false;
  }
}

template <class M>
std::string describe_as(const M& m) {
  if constexpr (describes<M>) {
    return std::string(m.describe());
  } else {
    return "equal to " + debug_form(m);
  }
}

template <class M, class T>
std::string explain_as(const M& m, const T& value) {
  if constexpr (matcher_for<M, T> && explains<M, T>) {
    return std::string(m.explain(value));
  } else {
    // An empty string means there is no reason to give.
    return {};
  }
}

// "\nexpected: {description}\n  actual: {value}" and "\n     why: {explanation}" when known.
std::string match_details(std::string description, std::string actual, std::string why);

template <class T, class M>
Verdict match_verdict(const T& value, const M& matcher) {
  // The passing path returns an empty Verdict without building any text. The description, the
  // value's form and the explanation are made only below.
  if (matches_as(matcher, value)) [[likely]] {
    return {};
  }
  return {false,
          match_details(describe_as(matcher), debug_form(value), explain_as(matcher, value))};
}

// "[i] is {value}, which is not {description}": an element by its position, for explanations.
template <class E, class M>
std::string element_at(std::size_t index, const E& element, const M& matcher) {
  // For index 2, this yields "[2] is ", then the element's debug form, then ", which is not ",
  // then the matcher's description. Each and ElementsAre join it with the matcher's own
  // explanation through with_reason.
  return "[" + std::to_string(index) + "] is " + debug_form(element) + ", which is not " +
         describe_as(matcher);
}

std::string with_reason(std::string text, const std::string& reason);

// How many elements a range has, counted by walking it (std::begin and std::end come with
// <string>).
template <class R>
std::size_t element_count(const R& range) {
  // Walks the range instead of calling size(), so it works for any range with begin and end. Its
  // cost grows linearly with the element count.
  std::size_t count = 0;
  for (auto it = std::begin(range), end = std::end(range); it != end; ++it) ++count;
  return count;
}

// Whether each matcher can be given its own element (a matching of the bipartite graph
// `fits[element * matchers + matcher]` that covers every matcher); the first matcher left
// over, if any.
std::size_t unmatched_matcher(const bool* fits, std::size_t elements, std::size_t matchers);

// The matchers of a combination, each kept in a slot of its own; `apply(f)` calls f with all
// of them, as std::apply does with a tuple (whose header every suite file would parse).
template <std::size_t I, class M>
struct MatcherSlot {
  // Each slot is a distinct base type because of its index I, so the same matcher type may appear
  // twice in one list without ambiguity.
  M matcher;
};

template <class Indices, class... M>
class MatcherListOf;

template <std::size_t... I, class... M>
class MatcherListOf<std::index_sequence<I...>, M...> : MatcherSlot<I, M>... {
 public:
  explicit MatcherListOf(M... matchers) : MatcherSlot<I, M>{std::move(matchers)}... {}
  template <class F>
  decltype(auto) apply(F&& f) const {
    // The cast picks each base by its index, so f receives the matchers in the order they were
    // given.
    return std::forward<F>(f)(static_cast<const MatcherSlot<I, M>&>(*this).matcher...);
  }
};

template <class... M>
using MatcherList = MatcherListOf<std::index_sequence_for<M...>, M...>;

}  // namespace detail

namespace matchers {

// --- comparisons ------------------------------------------------------------------------------

enum class Relation { eq, ne, lt, le, gt, ge };

template <class V>
class Compare {
 public:
  Compare(Relation relation, V expected) : relation_(relation), expected_(std::move(expected)) {}

  template <class T>
  bool matches(const T& actual) const {
    // The cases share the comparison helpers of RUNNER_ASSERT, so C strings compare by text and
    // mixed-sign integers by value here too.
    switch (relation_) {
      case Relation::eq:
        return detail::holds_equal(actual, expected_);
      case Relation::ne:
        return detail::holds_not_equal(actual, expected_);
      case Relation::lt:
        return detail::holds_less(actual, expected_);
      case Relation::le:
        return detail::holds_less_equal(actual, expected_);
      case Relation::gt:
        return detail::holds_greater(actual, expected_);
      case Relation::ge:
        return detail::holds_greater_equal(actual, expected_);
    }
    // Reached only for a relation value outside the enum.
    return false;
  }
  std::string describe() const {
    // Indexed by the enum's value, so these words must stay in Relation's order: eq, ne, lt, le,
    // gt, ge.
    static constexpr const char* words[] = {"equal to ",     "not equal to ",
                                            "less than ",    "less than or equal to ",
                                            "greater than ", "greater than or equal to "};
    return words[static_cast<int>(relation_)] + debug_form(expected_);
  }

 private:
  Relation relation_;
  V expected_;
};

// The expected value is decayed and stored by value in the matcher. For example, eq("ab") stores a
// const char*, which then compares by text.
template <class V>
Compare<std::decay_t<V>> eq(V&& expected) {
  return {Relation::eq, std::forward<V>(expected)};
}
template <class V>
Compare<std::decay_t<V>> ne(V&& expected) {
  return {Relation::ne, std::forward<V>(expected)};
}
template <class V>
Compare<std::decay_t<V>> lt(V&& expected) {
  return {Relation::lt, std::forward<V>(expected)};
}
template <class V>
Compare<std::decay_t<V>> le(V&& expected) {
  return {Relation::le, std::forward<V>(expected)};
}
template <class V>
Compare<std::decay_t<V>> gt(V&& expected) {
  return {Relation::gt, std::forward<V>(expected)};
}
template <class V>
Compare<std::decay_t<V>> ge(V&& expected) {
  return {Relation::ge, std::forward<V>(expected)};
}

class Near {
 public:
  Near(double expected, double tolerance) : expected_(expected), tolerance_(tolerance) {}
  template <class T>
  bool matches(const T& actual) const {
    // With expected 1.0 and tolerance 0.1, an actual of 1.05 gives a difference of 0.05 and
    // matches, while 1.2 gives 0.2 and does not. Both tests use <=, so a NaN difference fails them
    // both.
    double difference = static_cast<double>(actual) - expected_;
    return difference <= tolerance_ && -difference <= tolerance_;
  }
  std::string describe() const {
    return "within " + debug_form(tolerance_) + " of " + debug_form(expected_);
  }
  template <class T>
  std::string explain(const T& actual) const {
    double difference = static_cast<double>(actual) - expected_;
    // Reports the distance as a positive number, whichever side of the expected value the actual
    // lies on.
    return "it is off by " + debug_form(difference < 0 ? -difference : difference);
  }

 private:
  double expected_;
  double tolerance_;
};

inline Near near(double expected, double tolerance) {
  return {expected, tolerance};
}

// --- containers -------------------------------------------------------------------------------

class IsEmpty {
 public:
  template <class R>
  bool matches(const R& range) const {
    // Compares begin with end, so no elements are walked. Only explain counts them, after a
    // failure.
    return std::begin(range) == std::end(range);
  }
  std::string describe() const { return "empty"; }
  template <class R>
  std::string explain(const R& range) const {
    return "it has " + std::to_string(detail::element_count(range)) + " elements";
  }
};

inline IsEmpty is_empty() {
  return {};
}

template <class M>
class SizeIs {
 public:
  explicit SizeIs(M size) : size_(std::move(size)) {}
  template <class R>
  bool matches(const R& range) const {
    // The size may be a plain number or a matcher. size_is(3) compares 3 with the counted size by
    // value, and size_is(gt(2)) applies that matcher to it.
    return detail::matches_as(size_, size_of(range));
  }
  std::string describe() const { return "of a size " + detail::describe_as(size_); }
  template <class R>
  std::string explain(const R& range) const {
    return "its size is " + std::to_string(size_of(range));
  }

 private:
  template <class R>
  static std::size_t size_of(const R& range) {
    return detail::element_count(range);
  }
  M size_;
};

template <class M>
SizeIs<std::decay_t<M>> size_is(M&& size) {
  return SizeIs<std::decay_t<M>>(std::forward<M>(size));
}

template <class M>
class Contains {
 public:
  explicit Contains(M element) : element_(std::move(element)) {}
  template <class R>
  bool matches(const R& range) const {
    for (const auto& element : range) {
      // Stops at the first element the inner matcher accepts, so an empty range never matches.
      if (detail::matches_as(element_, element)) return true;
    }
    return false;
  }
  std::string describe() const { return "containing an element " + detail::describe_as(element_); }
  template <class R>
  std::string explain(const R& range) const {
    // Only an empty range gets a reason; for any other range the explanation is empty.
    return std::begin(range) == std::end(range) ? "it is empty" : "";
  }

 private:
  M element_;
};

template <class M>
Contains<std::decay_t<M>> contains(M&& element) {
  return Contains<std::decay_t<M>>(std::forward<M>(element));
}

template <class M>
class Each {
 public:
  explicit Each(M element) : element_(std::move(element)) {}
  template <class R>
  bool matches(const R& range) const {
    for (const auto& element : range) {
      if (!detail::matches_as(element_, element)) return false;
    }
    // An empty range matches, since no element fails.
    return true;
  }
  std::string describe() const { return "whose every element is " + detail::describe_as(element_); }
  template <class R>
  std::string explain(const R& range) const {
    // Finds the first failing element again and names it by position, with the inner matcher's own
    // reason. The index advances only past elements that pass.
    std::size_t index = 0;
    for (const auto& element : range) {
      if (!detail::matches_as(element_, element)) {
        return detail::with_reason(detail::element_at(index, element, element_),
                                   detail::explain_as(element_, element));
      }
      ++index;
    }
    return {};
  }

 private:
  M element_;
};

template <class M>
Each<std::decay_t<M>> each(M&& element) {
  return Each<std::decay_t<M>>(std::forward<M>(element));
}

template <class... M>
class ElementsAre {
 public:
  explicit ElementsAre(M... elements) : elements_(std::move(elements)...) {}
  template <class R>
  bool matches(const R& range) const {
    return first_mismatch(range) == kNone;
  }
  std::string describe() const {
    std::string text = "with " + std::to_string(sizeof...(M)) + " elements: ";
    std::size_t index = 0;
    // The comma fold visits the matchers left to right, so each one gets its own position. For two
    // matchers, the text reads "with 2 elements: [0] ..., [1] ...".
    elements_.apply(
        [&](const auto&... m) {
          ((text += (index == 0 ? "" : ", ") + ("[" + std::to_string(index) + "] ") +
                    detail::describe_as(m),
            ++index),
           ...);
        });
    return text;
  }
  template <class R>
  std::string explain(const R& range) const {
    std::size_t count = detail::element_count(range);
    // A wrong count is reported first. With the right count, a failing range has its mismatch at
    // one of the matchers' positions.
    if (count != sizeof...(M)) return "it has " + std::to_string(count) + " elements";
    std::size_t bad = first_mismatch(range);
    std::string why;
    auto it = std::begin(range);
    for (std::size_t i = 0; i < bad; ++i) ++it;
    std::size_t index = 0;
    // Only the matcher whose position equals bad writes why. index counts every matcher as the
    // fold passes it.
    elements_.apply(
        [&](const auto&... m) {
          ((index++ == bad ? (why = detail::with_reason(detail::element_at(bad, *it, m),
                                                        detail::explain_as(m, *it)),
                              0)
                           : 0),
           ...);
        });
    return why;
  }

 private:
  // No matcher position can equal this value, so it marks a range that fits every matcher.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  template <class R>
  std::size_t first_mismatch(const R& range) const {
    auto it = std::begin(range);
    auto end = std::end(range);
    std::size_t index = 0;
    std::size_t bad = kNone;
    // Each matcher either records its position as the mismatch (when the range has ended or its
    // element fails) or steps the iterator and index on. For matchers m0 and m1 and the range {5,
    // 7} where m1 rejects 7, m0 advances to index 1 and m1 sets bad to 1. For the range {5}, m1
    // finds the end and bad is also 1.
    elements_.apply(
        [&](const auto&... m) {
          ((bad == kNone && (it == end || !detail::matches_as(m, *it))
                ? (bad = index, 0)
                : (it != end ? (++it, ++index, 0) : 0)),
           ...);
        });
    // Elements left after the last matcher are a mismatch at the first extra position: three
    // elements for two matchers give 2.
    if (bad == kNone && it != end) bad = index;
    return bad;
  }
  detail::MatcherList<M...> elements_;
};

template <class... M>
ElementsAre<std::decay_t<M>...> elements_are(M&&... elements) {
  return ElementsAre<std::decay_t<M>...>(std::forward<M>(elements)...);
}

template <class... M>
class UnorderedElementsAre {
 public:
  explicit UnorderedElementsAre(M... elements) : elements_(std::move(elements)...) {}
  template <class R>
  bool matches(const R& range) const {
    // An empty problem text means the range fits; matches and explain share this one computation.
    return problem(range).empty();
  }
  std::string describe() const {
    std::string text = "with " + std::to_string(sizeof...(M)) + " elements, in any order: ";
    bool first = true;
    elements_.apply([&](const auto&... m) {
      ((text += (first ? "" : ", ") + detail::describe_as(m), first = false), ...);
    });
    return text;
  }
  template <class R>
  std::string explain(const R& range) const {
    return problem(range);
  }

 private:
  template <class R>
  std::string problem(const R& range) const {
    const std::size_t count = detail::element_count(range);
    // Ranges of different counts cannot be paired one to one, so the count is settled before any
    // matcher runs.
    if (count != sizeof...(M)) return "it has " + std::to_string(count) + " elements";
    // A table with one row per element and one column per matcher. For two elements and two
    // matchers it holds e0m0, e0m1, e1m0, e1m1 in that order, the layout unmatched_matcher reads.
    detail::FixedList<bool> fits(count * sizeof...(M));
    for (const auto& element : range) {
      if (fits.size() == count * sizeof...(M)) break;  // a range that grew since it was counted
      elements_.apply(
          [&](const auto&... m) { (fits.emplace_back(detail::matches_as(m, element)), ...); });
    }
    // Yields the number of matchers when every matcher finds an element of its own.
    std::size_t left_over = detail::unmatched_matcher(fits.begin(), count, sizeof...(M));
    if (left_over == sizeof...(M)) return {};
    std::string description;
    std::size_t index = 0;
    // Picks the left-over matcher by its position, so the reason can name its description.
    elements_.apply([&](const auto&... m) {
      ((index++ == left_over ? (description = detail::describe_as(m), 0) : 0), ...);
    });
    return "no element is left for " + description;
  }
  detail::MatcherList<M...> elements_;
};

template <class... M>
UnorderedElementsAre<std::decay_t<M>...> unordered_elements_are(M&&... elements) {
  return UnorderedElementsAre<std::decay_t<M>...>(std::forward<M>(elements)...);
}

// --- texts ------------------------------------------------------------------------------------

// Any text: std::string, std::string_view, a C string (a null one matches nothing).
class TextMatcher {
 public:
  enum class Kind { starts_with, ends_with, has_substr, matches_regex };
  TextMatcher(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  template <class T>
  bool matches(const T& actual) const {
    // This test is compiled only for pointer types; std::string and std::string_view go straight
    // to the string_view conversion.
    if constexpr (std::is_pointer_v<T>) {
      if (actual == nullptr) return false;
    }
    return matches_text(std::string_view(actual));
  }
  std::string describe() const;

 private:
  bool matches_text(std::string_view actual) const;
  Kind kind_;
  std::string text_;
};

inline TextMatcher starts_with(std::string prefix) {
  return {TextMatcher::Kind::starts_with, std::move(prefix)};
}
inline TextMatcher ends_with(std::string suffix) {
  return {TextMatcher::Kind::ends_with, std::move(suffix)};
}
inline TextMatcher has_substr(std::string part) {
  return {TextMatcher::Kind::has_substr, std::move(part)};
}
// The whole text must match the ECMAScript regular expression.
inline TextMatcher matches_regex(std::string pattern) {
  return {TextMatcher::Kind::matches_regex, std::move(pattern)};
}

// --- combinations -----------------------------------------------------------------------------

template <class... M>
class AllOf {
 public:
  explicit AllOf(M... parts) : parts_(std::move(parts)...) {}
  template <class T>
  bool matches(const T& value) const {
    // The && fold stops at the first part that fails, so later parts are not run on that value.
    return parts_.apply([&](const auto&... m) { return (detail::matches_as(m, value) && ...); });
  }
  std::string describe() const { return join(" and "); }
  template <class T>
  std::string explain(const T& value) const {
    std::string why;
    // Reports only the first failing part, with its own reason. why stays empty until then, and
    // the why.empty() test keeps later parts from overwriting it.
    parts_.apply(
        [&](const auto&... m) {
          ((why.empty() && !detail::matches_as(m, value)
                ? (why = detail::with_reason("it is not " + detail::describe_as(m),
                                             detail::explain_as(m, value)),
                   0)
                : 0),
           ...);
        });
    return why;
  }

 private:
  std::string join(const char* word) const {
    std::string text;
    // Each description is parenthesised, and all but the first are preceded by word, giving "(A)
    // and (B)".
    parts_.apply([&](const auto&... m) {
      ((text += (text.empty() ? "(" : std::string(word) + "(") + detail::describe_as(m) + ")"),
       ...);
    });
    return text;
  }
  detail::MatcherList<M...> parts_;
};

template <class... M>
class AnyOf {
 public:
  explicit AnyOf(M... parts) : parts_(std::move(parts)...) {}
  template <class T>
  bool matches(const T& value) const {
    // The || fold stops at the first part that matches. With no explain member, a failure shows
    // only the description.
    return parts_.apply([&](const auto&... m) { return (detail::matches_as(m, value) || ...); });
  }
  std::string describe() const {
    std::string text;
    parts_.apply([&](const auto&... m) {
      ((text += (text.empty() ? "(" : " or (") + detail::describe_as(m) + ")"), ...);
    });
    return text;
  }

 private:
  detail::MatcherList<M...> parts_;
};

template <class... M>
AllOf<std::decay_t<M>...> all_of(M&&... parts) {
  return AllOf<std::decay_t<M>...>(std::forward<M>(parts)...);
}
template <class... M>
AnyOf<std::decay_t<M>...> any_of(M&&... parts) {
  return AnyOf<std::decay_t<M>...>(std::forward<M>(parts)...);
}

template <class M>
class IsNot {
 public:
  explicit IsNot(M inner) : inner_(std::move(inner)) {}
  template <class T>
  bool matches(const T& value) const {
    // Inverts the inner result. With no explain member, a failure shows only "not" followed by the
    // inner description.
    return !detail::matches_as(inner_, value);
  }
  std::string describe() const { return "not " + detail::describe_as(inner_); }

 private:
  M inner_;
};

template <class M>
IsNot<std::decay_t<M>> is_not(M&& inner) {
  return IsNot<std::decay_t<M>>(std::forward<M>(inner));
}

// --- optionals --------------------------------------------------------------------------------

class IsNullopt {
 public:
  template <class O>
  bool matches(const O& optional) const {
    // Works for any type with has_value(), such as std::optional.
    return !optional.has_value();
  }
  std::string describe() const { return "nullopt"; }
};

inline IsNullopt is_nullopt() {
  return {};
}

template <class M>
class HasValue {
 public:
  explicit HasValue(M inner) : inner_(std::move(inner)) {}
  template <class O>
  bool matches(const O& optional) const {
    // The inner matcher runs only on an engaged optional, because *optional is evaluated only
    // after has_value() returns true.
    return optional.has_value() && detail::matches_as(inner_, *optional);
  }
  std::string describe() const { return "holding a value that is " + detail::describe_as(inner_); }
  template <class O>
  std::string explain(const O& optional) const {
    if (!optional.has_value()) return "it holds no value";
    return detail::explain_as(inner_, *optional);
  }

 private:
  M inner_;
};

template <class M>
HasValue<std::decay_t<M>> has_value(M&& inner) {
  return HasValue<std::decay_t<M>>(std::forward<M>(inner));
}

}  // namespace matchers
RUNNER_END_NAMESPACE

// RUNNER_EXPECT_THAT(value, matcher) reports a value that does not match and lets the check go
// on; RUNNER_ASSERT_THAT ends the check. The matcher is the last argument, so a value with
// template commas needs no parentheses. A message may follow with <<, as for RUNNER_ASSERT.
#define RUNNER_EXPECT_THAT(...) RUNNER_DETAIL_THAT(nonfatal, __VA_ARGS__)
#define RUNNER_ASSERT_THAT(...) RUNNER_DETAIL_THAT(fatal, __VA_ARGS__)
#define RUNNER_DETAIL_THAT(severity, ...)                                                  \
  RUNNER_DETAIL_VERDICT(                                                                   \
      severity,                                                                            \
      RUNNER_DETAIL_TEXT(RUNNER_DETAIL_ALL_BUT_LAST(                                       \
          __VA_ARGS__)) "` matches `" RUNNER_DETAIL_TEXT(RUNNER_DETAIL_LAST(__VA_ARGS__)), \
      ::runner::detail::judged(::runner::detail::match_verdict(                            \
          (RUNNER_DETAIL_ALL_BUT_LAST(__VA_ARGS__)), [&] {                                 \
            static_assert(RUNNER_DETAIL_COUNT(__VA_ARGS__) >= 2,                           \
                          "give the value and then a matcher");                            \
            using namespace ::runner::matchers;                                            \
            return RUNNER_DETAIL_LAST(__VA_ARGS__);                                        \
          }())))
