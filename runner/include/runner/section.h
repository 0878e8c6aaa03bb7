#pragma once

// Sections of one check, nestable:
//   RUNNER_TEST(parser) {
//     Parser p;                          // runs before every leaf
//     RUNNER_SECTION("empty input") { RUNNER_EXPECT(p.parse("").empty()); }
//     RUNNER_SECTION("numbers") {
//       RUNNER_SECTION("one") { ... }
//       RUNNER_SECTION("many") { ... }
//     }
//   }
// The body runs once for each leaf section, entering one leaf per pass; code outside sections
// runs every time. A fatal failure ends that pass only; the check fails if any pass failed.
// Failure reports name the section path: `in section: numbers / one`.

#include <string>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {

class Section {
 public:
  explicit Section(std::string_view name);
  ~Section();
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  bool entered_ = false;
  bool tracked_ = false;
  int exceptions_at_start_ = 0;
};

}  // namespace detail
RUNNER_END_NAMESPACE

#define RUNNER_SECTION(name) RUNNER_DETAIL_SECTION(__COUNTER__, name)
#define RUNNER_DETAIL_SECTION(counter, name) RUNNER_DETAIL_SECTION_I(counter, name)
#define RUNNER_DETAIL_SECTION_I(counter, name) \
  if (const ::runner::detail::Section runner_section_##counter{name}; runner_section_##counter)
