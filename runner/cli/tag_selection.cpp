/*
 * Parses TEST_TAGS into terms and tests a case's tags against them. A case passes only when every
 * term holds: a plain term needs the tag present, and a "!" term needs it absent.
 */
#include "cli/tag_selection.h"

#include <algorithm>
#include <string>

RUNNER_BEGIN_NAMESPACE
namespace {

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

JudgedSetting<std::vector<TagTerm>> parse_tag_terms(std::string_view value) {
  JudgedSetting<std::vector<TagTerm>> judged;
  std::vector<TagTerm> terms;
  std::string_view rest = value;
  while (true) {
    const std::size_t comma = rest.find(',');
    // substr with npos takes the rest of the text, so the last term needs no special case.
    // Example: " a , !b" gives a wanted and b unwanted.
    std::string_view term = trim_spaces(rest.substr(0, comma));
    TagTerm parsed;
    // Spaces may follow the "!", so "! b" means b unwanted; a second "!" stays in the tag.
    if (!term.empty() && term.front() == '!') {
      parsed.wanted = false;
      term = trim_spaces(term.substr(1));
    }
    // A trailing comma, ",,", or a lone "!" ends up here.
    if (term.empty()) {
      judged.stop = "TEST_TAGS is `" + std::string(value) +
                    "`, should be tags separated by commas, each `tag` or `!tag`, none empty.";
      return judged;
    }
    parsed.tag = std::string(term);
    terms.push_back(std::move(parsed));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  judged.value = std::move(terms);
  return judged;
}

bool tags_hold(const std::vector<TagTerm>& terms, std::span<const std::string_view> tags) {
  return std::all_of(terms.begin(), terms.end(), [&](const TagTerm& term) {
    const bool has = std::find(tags.begin(), tags.end(), term.tag) != tags.end();
    return has == term.wanted;
  });
}

RUNNER_END_NAMESPACE
