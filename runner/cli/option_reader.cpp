/*
 * Reads argument lists against a table of option rows and lays those rows out as help text.
 * read_options gives every row a list with one entry per occurrence (empty for a flag, the value
 * otherwise) and collects the free arguments. It passes both to OptionMatches, which finds a row
 * by a one-byte short name or a longer long name. wrap_help and format_help start each row's help
 * at byte column 24, in lines of at most 54 bytes, and split words on white space read byte by
 * byte from UTF-8.
 */
#include "cli/option_reader.h"

#include <algorithm>
#include <cassert>

RUNNER_BEGIN_NAMESPACE
namespace {

// A row's name part shorter than this is padded up to it; a longer one moves the help to the next
// line.
constexpr std::size_t kHelpColumn = 24;
constexpr std::size_t kHelpWidth = 54;

// Byte length of the white-space character at the start of `s`, or 0. Covers every character
// with the Unicode White_Space property.
std::size_t white_space_length(std::string_view s) {
  if (s.empty()) return 0;
  // Bytes past the end read as 0, which matches none of the tests below, so a cut-off sequence
  // gives 0 instead of reading out of bounds.
  auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;    // U+1680
  if (c == 0xE2 && b(1) == 0x80) {
    unsigned char t = b(2);
    if ((t >= 0x80 && t <= 0x8A) || t == 0xA8 || t == 0xA9 || t == 0xAF) return 3;  // U+2000..
  }
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

// Byte length of the character at the start of `s` (a lone byte when it is not valid UTF-8).
std::size_t character_length(std::string_view s) {
  auto lead = static_cast<unsigned char>(s[0]);
  // The lead byte sets the expected length; a byte from 0x80 to 0xBF as lead counts as one byte.
  // `s` must not be empty.
  std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut short by the end of `s`, or whose follow-on bytes are not of the 10xxxxxx form,
  // also counts as one byte, so callers always advance by at least 1.
  if (n > s.size()) return 1;
  for (std::size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// Splits on any run of white-space characters; adjacent white space and white space at either end
// produce no empty words.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t space = white_space_length(line.substr(i));
    if (space == 0) {
      ++i;
      continue;
    }
    if (i > start) words.push_back(line.substr(start, i - start));
    i += space;
    start = i;
  }
  if (i > start) words.push_back(line.substr(start, i - start));
  return words;
}

std::string_view trim_white_space(std::string_view text) {
  while (std::size_t n = white_space_length(text)) text.remove_prefix(n);
  // Trailing white space: find the end of the last character that is not white space.
  std::size_t end = 0;
  // `end` is the byte after the last character that is not white space, so "ab  " keeps 2 bytes
  // and an all-white text becomes empty.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t space = white_space_length(text.substr(i));
    if (space > 0) {
      i += space;
    } else {
      i += character_length(text.substr(i));
      end = i;
    }
  }
  return text.substr(0, end);
}

// Index of the row named `name`: a one-byte name is a short name, anything longer a long name.
std::optional<std::size_t> find_option(OptionTable table, std::string_view name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const OptionSpec& spec = table[i];
    // A row whose short name is 0 or whose long name is empty never matches that kind of name. A
    // one-byte name written after "--" is looked up as a short name.
    if (name.size() == 1 ? (spec.short_name != 0 && spec.short_name == name[0])
                         : (!spec.long_name.empty() && spec.long_name == name)) {
      return i;
    }
  }
  return std::nullopt;
}

ReadError unrecognized(std::string_view name) {
  return {"Unrecognized option: '" + std::string(name) + "'"};
}

}  // namespace

OptionMatches::OptionMatches(OptionTable table,
                             std::vector<std::vector<std::optional<std::string>>> occurrences,
                             std::vector<std::string> free_arguments)
    : occurrences_(std::move(occurrences)), free_(std::move(free_arguments)) {
  for (const OptionSpec& spec : table) {
    // names_ mirrors the table row for row, so index i of names_ and of occurrences_ refer to the
    // same row.
    names_.push_back({spec.short_name, std::string(spec.long_name)});
  }
}

const std::vector<std::optional<std::string>>& OptionMatches::occurrences(
    std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    bool match = name.size() == 1 ? names_[i].short_name == name[0] : names_[i].long_name == name;
    if (match) return occurrences_[i];
  }
  // Asking for an option the table does not have is a mistake in the caller's code.
  assert(false && "option not in the table");
  // In builds without assertions, an unknown name reads as an option that was never given.
  static const std::vector<std::optional<std::string>> none;
  return none;
}

std::size_t OptionMatches::count(std::string_view name) const {
  return occurrences(name).size();
}

std::optional<std::string> OptionMatches::value(std::string_view name) const {
  const auto& found = occurrences(name);
  if (found.empty()) return std::nullopt;
  // A flag's occurrence holds no value, so value() for a given flag returns an empty string, not
  // nullopt; later occurrences are ignored.
  return found.front().value_or(std::string());
}

std::vector<std::string> OptionMatches::values(std::string_view name) const {
  std::vector<std::string> result;
  // One entry per occurrence in argument order; flag occurrences add empty strings.
  for (const auto& occurrence : occurrences(name)) result.push_back(occurrence.value_or(""));
  return result;
}

std::variant<OptionMatches, ReadError> read_options(OptionTable table,
                                                    const std::vector<std::string>& arguments) {
  std::vector<std::vector<std::optional<std::string>>> occurrences(table.size());
  std::vector<std::string> free;

  // Records an option that was named `written` and possibly given an inline value; a value
  // option without one takes the next argument, whatever it is.
  std::size_t next = 1;
  // `next` is shared with the main loop, so an argument consumed as a value is never read again as
  // an option: "--logfile --list" sets logfile to "--list".
  auto take = [&](std::size_t row, std::string_view written,
                  std::optional<std::string_view> inline_value) -> std::optional<ReadError> {
    const OptionSpec& spec = table[row];
    if (spec.kind == OptionKind::flag) {
      if (inline_value) {
        // `written` has no dashes, e.g. "Option 'list' does not take an argument" for --list=x.
        return ReadError{"Option '" + std::string(written) + "' does not take an argument"};
      }
      occurrences[row].emplace_back(std::nullopt);
      return std::nullopt;
    }
    if (inline_value) {
      occurrences[row].emplace_back(std::string(*inline_value));
      return std::nullopt;
    }
    if (next >= arguments.size()) {
      return ReadError{"Argument to option '" + std::string(written) + "' missing"};
    }
    occurrences[row].emplace_back(arguments[next++]);
    return std::nullopt;
  };

  bool options_ended = false;
  // Starts at 1, skipping the program path; an empty list gives no matches and no free arguments.
  while (next < arguments.size()) {
    const std::string& argument = arguments[next++];
    std::string_view arg = argument;
    // A lone "-" and anything not starting with '-' are free arguments; after "--", every argument
    // is free, even another "--".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      free.push_back(argument);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg.substr(0, 2) == "--") {
      std::string_view rest = arg.substr(2);
      std::string_view name = rest;
      std::optional<std::string_view> inline_value;
      // Splits at the first '=': "--format=a=b" gives format the value "a=b", and
      // "--shuffle-seed=" gives an empty value instead of taking the next argument.
      if (std::size_t eq = rest.find('='); eq != std::string_view::npos) {
        name = rest.substr(0, eq);
        inline_value = rest.substr(eq + 1);
      }
      std::optional<std::size_t> row = find_option(table, name);
      if (!row) return unrecognized(name);
      if (auto error = take(*row, name, inline_value)) return *error;
      continue;
    }
    // A group of short options: flags go on, an option with an argument ends the group.
    std::string_view group = arg.substr(1);
    while (!group.empty()) {
      std::size_t length = character_length(group);
      std::string_view character = group.substr(0, length);
      group.remove_prefix(length);
      // A multi-byte character is never a short name and is reported whole.
      std::optional<std::size_t> row = length == 1 ? find_option(table, character) : std::nullopt;
      if (!row) return unrecognized(character);
      // Flags continue the group, so "-qh" records both quiet and help.
      if (table[*row].kind == OptionKind::flag) {
        occurrences[*row].emplace_back(std::nullopt);
        continue;
      }
      std::optional<std::string_view> inline_value;
      // The rest of the group becomes the value: "-Zunstable-options" gives Z that text, while
      // "-Z" alone takes the next argument.
      if (!group.empty()) inline_value = group;
      if (auto error = take(*row, character, inline_value)) return *error;
      break;
    }
  }

  // Repeats are checked only after all arguments are read, so an unknown option anywhere is
  // reported first; rows are checked in table order.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].kind != OptionKind::repeatable && occurrences[i].size() > 1) {
      std::string name = table[i].long_name.empty() ? std::string(1, table[i].short_name)
                                                    : std::string(table[i].long_name);
      return ReadError{"Option '" + name + "' given more than once"};
    }
  }
  return OptionMatches(table, std::move(occurrences), std::move(free));
}

std::vector<std::string> wrap_help(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  // Trimming the whole text first removes leading and trailing blank lines; each inner '\n' still
  // forces a break.
  std::string_view rest = trim_white_space(text);
  while (true) {
    std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    std::string current;
    for (std::string_view word : split_words(line)) {
      if (current.empty()) {
        // A word wider than `width` is placed alone on its line.
        current = word;
      } else if (current.size() + 1 + word.size() <= width) {
        current += ' ';
        current += word;
      } else {
        lines.push_back(std::move(current));
        current = word;
      }
    }
    // An empty or all-white line pushes nothing, so blank paragraph lines in a help string do not
    // appear in the result.
    if (!current.empty()) lines.push_back(std::move(current));
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  return lines;
}

std::string format_help(OptionTable table, std::string_view brief) {
  // When any row has a short name, rows without one get four extra spaces so that all long names
  // line up.
  bool any_short = std::any_of(table.begin(), table.end(),
                               [](const OptionSpec& spec) { return spec.short_name != 0; });
  std::string text(brief);
  text += "\n\nOptions:\n";
  const std::string indent = "\n" + std::string(kHelpColumn, ' ');
  for (std::size_t i = 0; i < table.size(); ++i) {
    const OptionSpec& spec = table[i];
    std::string row = "    ";
    if (spec.short_name != 0) {
      row += '-';
      row += spec.short_name;
      row += spec.long_name.empty() ? " " : ", ";
    } else if (any_short) {
      row += "    ";
    }
    if (!spec.long_name.empty()) {
      row += "--";
      row += spec.long_name;
      row += ' ';
    }
    // Flags show no hint; the Z row shows "-Z unstable-options".
    if (spec.kind != OptionKind::flag) row += spec.hint;
    // e.g. "    -h, --help " is 15 bytes and is padded to 24; "        --include-ignored " is 26,
    // so its help starts on the next line at column 24.
    if (row.size() < kHelpColumn) {
      row.resize(kHelpColumn, ' ');
    } else {
      row += indent;
    }
    std::vector<std::string> lines = wrap_help(spec.help, kHelpWidth);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // Each following wrapped line starts on a new line indented to the help column.
      if (k > 0) row += indent;
      row += lines[k];
    }
    // Rows are separated by newlines, with a single newline after the last row.
    if (i > 0) text += '\n';
    text += row;
  }
  text += '\n';
  return text;
}

RUNNER_END_NAMESPACE
