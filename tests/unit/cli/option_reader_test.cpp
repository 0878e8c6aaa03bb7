/*
 * Checks read_options against the runner's option table and small hand-made tables, and checks the
 * help helpers wrap_help and format_help. Each ReadCase puts a program path first and reads the
 * arguments. It then expects either a ReadError with an exact message, or an OptionMatches whose
 * values for each table entry and whose free arguments equal the expected ones. The cases fix the
 * grammar: short groups, one-byte long names acting as short names, inline and next-argument
 * values, a repetition check after reading, and "--" ending option reading. The wrap and format
 * tests fix the greedy 54-byte wrap and the column layout of help rows.
 */
#include "cli/option_reader.h"

#include <gtest/gtest.h>

#include <map>

#include "cli/option_interpretation.h"

namespace runner {
namespace {

// What a successful reading recorded, for the options a case cares about.
struct Expected {
  // The key is the long name, or the short letter when the entry has no long name. A flag records
  // one empty string per use, so {""} means given once.
  std::map<std::string, std::vector<std::string>> options;  // name -> values ("" for flags)
  std::vector<std::string> free;
};

struct ReadCase {
  std::vector<std::string> args;  // without the program path
  // The string alternative is the exact ReadError message expected; otherwise the reading must
  // succeed as Expected describes.
  std::variant<Expected, std::string> expected;
};

class ReadOptionsTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadOptionsTest, RecordsOptionsOrFailsWithMessage) {
  const ReadCase& c = GetParam();
  // Input is argv-style, so the first element is the program path and is not read as an argument.
  std::vector<std::string> args = {"prog"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  auto result = read_options(runner_option_table(), args);

  if (auto* message = std::get_if<std::string>(&c.expected)) {
    ASSERT_TRUE(std::holds_alternative<ReadError>(result));
    EXPECT_EQ(std::get<ReadError>(result).message, *message);
    return;
  }
  // The streamed message calls std::get<ReadError>, which is evaluated only when the assertion
  // fails, that is when result does hold a ReadError.
  ASSERT_TRUE(std::holds_alternative<OptionMatches>(result)) << std::get<ReadError>(result).message;
  const auto& matches = std::get<OptionMatches>(result);
  const auto& expected = std::get<Expected>(c.expected);
  std::size_t total = 0;
  // The loop walks every table entry rather than the expected map, so an option recorded but not
  // expected also fails; entries missing from the map must have no values.
  for (const OptionSpec& spec : runner_option_table()) {
    // Same key rule as Expected: the long name, or else the one-letter short name.
    std::string name =
        spec.long_name.empty() ? std::string(1, spec.short_name) : std::string(spec.long_name);
    auto it = expected.options.find(name);
    std::vector<std::string> want =
        it == expected.options.end() ? std::vector<std::string>{} : it->second;
    EXPECT_EQ(matches.values(name), want) << name;
    // The per-entry counts must add up to the number of expected values, so each use is counted
    // once under its entry's key.
    total += matches.count(name);
  }
  std::size_t want_total = 0;
  for (const auto& [name, values] : expected.options) want_total += values.size();
  EXPECT_EQ(total, want_total);
  EXPECT_EQ(matches.free_arguments(), expected.free);
}

using Opts = std::map<std::string, std::vector<std::string>>;

// Worked readings: in "-qZunstable-options", q is a flag, so reading goes on to Z, which takes the
// rest of the group as its value. "-Z" on its own takes the next argument even when that looks
// like an option. "--list --list --bogus" reports bogus, because unknown names fail during reading
// while repetition is judged only afterwards. "--nocapture" and "--no-capture" are separate
// entries, so giving both is not a repetition.
INSTANTIATE_TEST_SUITE_P(
    RunnerTable, ReadOptionsTest,
    testing::Values(
        // Short groups: flags go on, an option with an argument ends the group.
        ReadCase{{"-hq"}, Expected{Opts{{"help", {""}}, {"quiet", {""}}}, {}}},
        ReadCase{{"-qZunstable-options"},
                 Expected{Opts{{"quiet", {""}}, {"Z", {"unstable-options"}}}, {}}},
        ReadCase{{"-Zq"}, Expected{Opts{{"Z", {"q"}}}, {}}},
        ReadCase{{"-Z", "--list"}, Expected{Opts{{"Z", {"--list"}}}, {}}},
        ReadCase{{"-hx"}, std::string("Unrecognized option: 'x'")},
        ReadCase{{"-h=x"}, std::string("Unrecognized option: '='")},
        ReadCase{{"-\xC3\xA9"}, std::string("Unrecognized option: '\xC3\xA9'")},
        // One-byte long names are short names.
        ReadCase{{"--h"}, Expected{Opts{{"help", {""}}}, {}}},
        ReadCase{{"--Z=unstable-options"}, Expected{Opts{{"Z", {"unstable-options"}}}, {}}},
        ReadCase{{"--q=1"}, std::string("Option 'q' does not take an argument")},
        ReadCase{{"--Z"}, std::string("Argument to option 'Z' missing")},
        // Inline values and values taken from the next argument.
        ReadCase{{"--list=1"}, std::string("Option 'list' does not take an argument")},
        ReadCase{{"--list="}, std::string("Option 'list' does not take an argument")},
        ReadCase{{"--test-threads"}, std::string("Argument to option 'test-threads' missing")},
        ReadCase{{"--list", "--test-threads"},
                 std::string("Argument to option 'test-threads' missing")},
        ReadCase{{"--test-threads", "--list"}, Expected{Opts{{"test-threads", {"--list"}}}, {}}},
        ReadCase{{"--logfile", "--"}, Expected{Opts{{"logfile", {"--"}}}, {}}},
        ReadCase{{"--format=a=b"}, Expected{Opts{{"format", {"a=b"}}}, {}}},
        ReadCase{{"--skip="}, Expected{Opts{{"skip", {""}}}, {}}},
        ReadCase{{"--skip", "a", "--skip", "b"}, Expected{Opts{{"skip", {"a", "b"}}}, {}}},
        // Repetition is judged after reading, in table order, across both names.
        ReadCase{{"--format", "json", "--format", "json"},
                 std::string("Option 'format' given more than once")},
        ReadCase{{"-q", "--quiet"}, std::string("Option 'quiet' given more than once")},
        ReadCase{{"-Za", "-Zb"}, std::string("Option 'Z' given more than once")},
        ReadCase{{"--quiet", "--quiet", "--list", "--list"},
                 std::string("Option 'list' given more than once")},
        ReadCase{{"--nocapture", "--no-capture"},
                 Expected{Opts{{"nocapture", {""}}, {"no-capture", {""}}}, {}}},
        // The first offending argument decides, before any repetition.
        ReadCase{{"--list", "--list", "--bogus"}, std::string("Unrecognized option: 'bogus'")},
        ReadCase{{"-x"}, std::string("Unrecognized option: 'x'")},
        ReadCase{{"--=x"}, std::string("Unrecognized option: ''")},
        ReadCase{{"--bogus=1"}, std::string("Unrecognized option: 'bogus'")},
        // Free arguments, and "--" ending option reading.
        ReadCase{{"-", "", "foo"}, Expected{{}, {"-", "", "foo"}}},
        ReadCase{{"a", "--list", "b"}, Expected{Opts{{"list", {""}}}, {"a", "b"}}},
        ReadCase{{"--", "--list", "--", "-x"}, Expected{{}, {"--list", "--", "-x"}}},
        ReadCase{{}, Expected{{}, {}}}));

// Here even the program path is absent; reading nothing gives empty matches rather than an error.
TEST(ReadOptions, EmptyArgumentListReadsNothing) {
  auto result = read_options(runner_option_table(), {});
  ASSERT_TRUE(std::holds_alternative<OptionMatches>(result));
  EXPECT_TRUE(std::get<OptionMatches>(result).free_arguments().empty());
}

TEST(ReadOptions, RepeatableShortOptionTakesNextArgumentAndInlineValue) {
  // 'i' has only a short name and takes repeated values; 'v' has both a short and a long name.
  const OptionSpec table[] = {{'i', "", "DIR", "", OptionKind::repeatable},
                              {'v', "verbose", "", "", OptionKind::flag}};
  // "-vi" sets v and then takes the next argument "a" for i. "-ib" gives "b" inline, and "--i=c"
  // reaches i through the one-byte long-name rule, so the values are a, b, c in that order.
  auto result = read_options(table, {"p", "-vi", "a", "-ib", "--i=c"});
  ASSERT_TRUE(std::holds_alternative<OptionMatches>(result));
  const auto& matches = std::get<OptionMatches>(result);
  EXPECT_EQ(matches.values("i"), (std::vector<std::string>{"a", "b", "c"}));
  // A use through the short letter is counted under the long name as well.
  EXPECT_EQ(matches.count("verbose"), 1u);
  EXPECT_EQ(matches.count("v"), 1u);
}

struct WrapCase {
  std::string text;
  std::vector<std::string> lines;
};

class WrapHelpTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapHelpTest, FillsLinesGreedilyUpTo54Bytes) {
  // Lengths are counted in bytes and the limit is inclusive: 49 x's, a space and 4 letters make
  // exactly 54 and stay on one line.
  EXPECT_EQ(wrap_help(GetParam().text, 54), GetParam().lines);
}

// k54 fits on a line by itself; k55 is one byte over and must stand alone without being broken.
const std::string k54(54, 'a');
const std::string k55(55, 'b');

// For the last two cases, the first line is 26 x's, a space, and a word of 13 bytes plus two-byte
// sequences. Seven sequences give 26+1+27 = 54 bytes, which fits; eight give 56, so that word
// moves to a second line.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapHelpTest,
    testing::Values(WrapCase{"", {}}, WrapCase{" \n\t ", {}},
                    // Exactly 54 bytes fit; one more moves the last word.
                    WrapCase{std::string(49, 'x') + " abcd", {std::string(49, 'x') + " abcd"}},
                    WrapCase{std::string(49, 'x') + " abcde", {std::string(49, 'x'), "abcde"}},
                    // An over-long word stands alone, unbroken.
                    WrapCase{"a " + k55 + " c", {"a", k55, "c"}}, WrapCase{k54 + " c", {k54, "c"}},
                    // Blank lines, indentation and runs of white space vanish; CR LF is a line end.
                    WrapCase{"  one\r\n\n    two   three \r\n", {"one", "two three"}},
                    WrapCase{"a\tb\vc\fd", {"a b c d"}},
                    // Multi-byte spaces split words too: NBSP, EN SPACE, IDEOGRAPHIC SPACE, NEL.
                    WrapCase{"a\xC2\xA0"
                             "b\xE2\x80\x82"
                             "c\xE3\x80\x80"
                             "d\xC2\x85"
                             "e",
                             {"a b c d e"}},
                    // Non-space multi-byte characters stay inside words; lengths count bytes.
                    WrapCase{std::string(26, 'x') + " " + std::string(13, '\x01') +
                                 "\xC3\xA9\xC3\xA9" + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                             {std::string(26, 'x') + " " + std::string(13, '\x01') +
                              "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}},
                    WrapCase{std::string(26, 'x') + " " + std::string(13, '\x01') +
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                             {std::string(26, 'x'),
                              std::string(13, '\x01') +
                                  "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                  "\xC3\xA9\xC3\xA9"}}));

TEST(FormatHelp, LaysOutRowsAroundThe24thColumn) {
  // Value options print their hint after the name, flags drop theirs, and a help text with a blank
  // line and indentation is rejoined and wrapped.
  const OptionSpec table[] = {
      {0, "include-ignored", "", "Long flag", OptionKind::flag},
      {'Z', "", "unstable-options", "Starts on the same line", OptionKind::value},
      {'q', "quiet", "", "Short and long", OptionKind::flag},
      {0, "long-value-option", "VALUE", "Two\n\n  lines", OptionKind::repeatable},
      {0, "hint-ignored", "HINT", "Flags show no hint", OptionKind::flag},
      {0, "x-exactly-20-chars", "", "", OptionKind::flag},
  };
  // A row is four spaces, then the short part ("-q", or four spaces when absent), then ", " only
  // when both names exist, then "--name", then " HINT" for options that take a value. "    -Z
  // unstable-options" is 23 bytes and is padded to column 24. "        --include-ignored" is 25
  // bytes, so it gets one space and its help starts on the next line, indented 24; an empty help
  // still gives that indented line.
  EXPECT_EQ(format_help(table, "Usage: p"),
            "Usage: p\n\nOptions:\n"
            "        --include-ignored \n"
            "                        Long flag\n"
            "    -Z unstable-options Starts on the same line\n"
            "    -q, --quiet         Short and long\n"
            "        --long-value-option VALUE\n"
            "                        Two\n"
            "                        lines\n"
            "        --hint-ignored  Flags show no hint\n"
            "        --x-exactly-20-chars \n"
            "                        \n");
}

TEST(FormatHelp, WithoutShortNamesLongNamesStartAfterFourSpaces) {
  const OptionSpec table[] = {{0, "alpha", "", "First", OptionKind::flag},
                              {0, "beta", "B",
                               "Second line that is long enough to need a wrap "
                               "onto the next line",
                               OptionKind::value}};
  // No entry has a short name, so the short slot is dropped. The help wraps at 54 bytes: its first
  // line is 51 bytes, and adding " the" would make 55.
  EXPECT_EQ(format_help(table, "brief"),
            "brief\n\nOptions:\n"
            "    --alpha             First\n"
            "    --beta B            Second line that is long enough to need a wrap onto\n"
            "                        the next line\n");
}

}  // namespace
}  // namespace runner
