/*
 * Holds the out-of-line parts of the matchers: the text tests behind TextMatcher, the layout of a
 * mismatch report, and unmatched_matcher. That one reads `fits` as a row-major table, fits[e *
 * matchers + m] telling whether element e satisfies matcher m, and gives matchers their own
 * elements one at a time through assign, returning the first that cannot get one.
 */
#include "runner/matchers.h"

#include <regex>
#include <vector>

RUNNER_BEGIN_NAMESPACE
namespace {

// Kuhn's augmenting path: tries to give matcher `m` an element, moving others if need be.
bool assign(const bool* fits, std::size_t elements, std::size_t matchers, std::size_t m,
            std::vector<std::size_t>& owner_of_element, std::vector<bool>& visited) {
  constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  for (std::size_t e = 0; e < elements; ++e) {
    if (!fits[e * matchers + m] || visited[e]) continue;
    // visited is reset for each new matcher, so within one search an element is tried once and the
    // recursion ends.
    visited[e] = true;
    if (owner_of_element[e] == kFree ||
        assign(fits, elements, matchers, owner_of_element[e], owner_of_element, visited)) {
      owner_of_element[e] = m;
      return true;
    }
  }
  return false;
}

bool text_starts_with(std::string_view text, std::string_view prefix) {
  // substr stops at the end, so a prefix longer than the text compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool text_ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool text_contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Regular expressions stay out of the public header: they are heavy to compile.
bool text_matches_regex(std::string_view text, const std::string& pattern) {
  // regex_match needs the whole text to match; the pattern is compiled on each call.
  return std::regex_match(text.begin(), text.end(), std::regex(pattern));
}

}  // namespace

std::string detail::match_details(std::string description, std::string actual, std::string why) {
  std::string text = "\nexpected: " + description + "\n  actual: " + actual;
  if (!why.empty()) text += "\n     why: " + why;
  return text;
}

std::string detail::with_reason(std::string text, const std::string& reason) {
  if (reason.empty()) return text;
  return text + ": " + reason;
}

std::size_t detail::unmatched_matcher(const bool* fits, std::size_t elements,
                                      std::size_t matchers) {
  std::vector<std::size_t> owner_of_element(elements, static_cast<std::size_t>(-1));
  for (std::size_t m = 0; m < matchers; ++m) {
    std::vector<bool> visited(elements, false);
    if (!assign(fits, elements, matchers, m, owner_of_element, visited)) return m;
  }
  // Every matcher got an element of its own.
  return matchers;
}

bool matchers::TextMatcher::matches_text(std::string_view actual) const {
  switch (kind_) {
    case Kind::starts_with:
      return text_starts_with(actual, text_);
    case Kind::ends_with:
      return text_ends_with(actual, text_);
    case Kind::has_substr:
      return text_contains(actual, text_);
    case Kind::matches_regex:
      return text_matches_regex(actual, text_);
  }
  return false;
}

std::string matchers::TextMatcher::describe() const {
  switch (kind_) {
    case Kind::starts_with:
      return "starting with " + debug_text(text_);
    case Kind::ends_with:
      return "ending with " + debug_text(text_);
    case Kind::has_substr:
      return "containing " + debug_text(text_);
    case Kind::matches_regex:
      return "matching the regular expression " + debug_text(text_);
  }
  return {};
}

RUNNER_END_NAMESPACE
