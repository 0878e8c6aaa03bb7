// The command line as the user meets it: help, error lines, statuses and the environment stops.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/process.h"

namespace {

using test_support::parity_exe;
using test_support::run;
using Env = std::map<std::string, std::string>;

// The environment that lets -Z unstable-options through. Without it, -Z is itself an error, as the
// cases show.
const Env kAllow = {{"TEST_ALLOW_UNSTABLE", "1"}};
const std::string kExperimental =
    " is only accepted on an experimental build with -Z unstable-options";

// One bad command line: its arguments, its environment and the text expected after "error: ".
struct ErrorCase {
  std::vector<std::string> args;
  Env env;
  std::string message;
};

class CommandLineErrors : public testing::TestWithParam<ErrorCase> {};

// Each bad command line writes nothing to standard output and exactly one error line to standard
// error, then ends with status 101.
TEST_P(CommandLineErrors, WriteOneErrorLineAndEndWith101) {
  auto r = run(parity_exe(), {.args = GetParam().args, .env = GetParam().env});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error: " + GetParam().message + "\n");
  EXPECT_EQ(r.exit_code, 101);
}

// The cases also pin order and spelling. "--help" does not excuse an unknown option. Short options
// combine, as in "-hx". An option-like word is taken as a value after --test-threads. Repeating a
// flag fails even with the same value. The experimental error comes before the mutual exclusion
// one. "+0" parses as zero.
INSTANTIATE_TEST_SUITE_P(
    EveryMessage, CommandLineErrors,
    testing::Values(
        ErrorCase{{"--bogus"}, {}, "Unrecognized option: 'bogus'"},
        ErrorCase{{"-x"}, {}, "Unrecognized option: 'x'"},
        ErrorCase{{"--=x"}, {}, "Unrecognized option: ''"},
        ErrorCase{{"-hx"}, {}, "Unrecognized option: 'x'"},
        ErrorCase{{"--help", "--bogus"}, {}, "Unrecognized option: 'bogus'"},
        ErrorCase{{"--list=1"}, {}, "Option 'list' does not take an argument"},
        ErrorCase{{"--test-threads"}, {}, "Argument to option 'test-threads' missing"},
        ErrorCase{
            {"--format", "json", "--format", "json"}, {}, "Option 'format' given more than once"},
        ErrorCase{{"-q", "--quiet"}, {}, "Option 'quiet' given more than once"},
        ErrorCase{{"--help", "--help"}, {}, "Option 'help' given more than once"},
        ErrorCase{{"-Z", "unstable-options"},
                  {},
                  "the option `Z` is only accepted on an experimental build"},
        ErrorCase{{"--Z=unstable-options", "--shuffle"},
                  {},
                  "the option `Z` is only accepted on an experimental build"},
        ErrorCase{{"-Zq"}, kAllow, "Unrecognized option to `Z`"},
        ErrorCase{{"--force-run-in-process", "--include-ignored", "--ignored"},
                  kAllow,
                  "The \"force-run-in-process\" flag" + kExperimental},
        ErrorCase{
            {"--exclude-should-panic"}, {}, "The \"exclude-should-panic\" flag" + kExperimental},
        ErrorCase{{"--fail-fast"}, {}, "The \"fail-fast\" flag" + kExperimental},
        ErrorCase{{"--report-time"}, {}, "The \"report-time\" flag" + kExperimental},
        ErrorCase{{"--ensure-time"}, {}, "The \"ensure-time\" flag" + kExperimental},
        ErrorCase{{"--shuffle"}, kAllow, "The \"shuffle\" flag" + kExperimental},
        ErrorCase{{"--shuffle-seed", "1"}, {}, "The \"shuffle-seed\" option" + kExperimental},
        ErrorCase{{"-Zunstable-options", "--shuffle-seed=abc"},
                  kAllow,
                  "argument for --shuffle-seed must be a number (error: invalid digit found in "
                  "string)"},
        ErrorCase{{"--include-ignored", "--ignored"},
                  {},
                  "the options --include-ignored and --ignored are mutually exclusive"},
        ErrorCase{{"--test-threads", "--list"},
                  {},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
        ErrorCase{{"--test-threads="},
                  {},
                  "argument for --test-threads must be a number > 0 (error: cannot parse integer "
                  "from empty string)"},
        ErrorCase{{"--test-threads=18446744073709551616"},
                  {},
                  "argument for --test-threads must be a number > 0 (error: number too large to "
                  "fit in target type)"},
        ErrorCase{{"--test-threads=+0"}, {}, "argument for --test-threads must not be 0"},
        ErrorCase{{"--color=Always"},
                  {},
                  "argument for --color must be auto, always, or never (was Always)"},
        ErrorCase{{"-q", "--format=json"}, {}, "The \"json\" format" + kExperimental},
        ErrorCase{{"--format=xml"},
                  {},
                  "argument for --format must be pretty, terse, json or junit (was xml)"},
        // The warning of --logfile is written only when everything else succeeded.
        ErrorCase{{"--logfile", "out.txt", "--color=x"},
                  {},
                  "argument for --color must be auto, always, or never (was x)"}));

// Every spelling of help prints the same golden text and ends with 0. This includes help combined
// into "-hq" and help after a bad format value or conflicting flags. argv0 is fixed so that the
// output does not depend on how the program is reached.
TEST(CommandLineHelp, PrintsTheHelpTextAndEndsWith0) {
  for (std::vector<std::string> args : {std::vector<std::string>{"-h"},
                                        {"--help"},
                                        {"--h"},
                                        {"--help", "--format=xml"},
                                        {"-hq"},
                                        {"--include-ignored", "--ignored", "-h"}}) {
    auto r = run(parity_exe(), {.args = args, .argv0 = "./attack_height_parity"});
    EXPECT_EQ(r.exit_code, 0) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_GOLDEN("cli/help.txt", r.out);
  }
}

// With standard output on a full device the help text cannot be written. That becomes a panic with
// status 101, and the system's error text goes to standard error.
TEST(CommandLineHelp, FailureToPrintHelpIsAPanicWith101) {
  auto r =
      run(parity_exe(), {.args = {"--help"}, .stdout_mode = test_support::StdoutMode::dev_full});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_NE(r.err.find("failed printing to stdout: No space left on device (os error 28)"),
            std::string::npos)
      << r.err;
}

// Bad environment values stop the process with a panic; nothing reaches standard output.
struct StopCase {
  std::vector<std::string> args;
  Env env;
  std::string message;
};

class EnvironmentStops : public testing::TestWithParam<StopCase> {};

// Unlike option errors, these stops print no "error: " line; the panic message only has to appear
// somewhere in standard error.
TEST_P(EnvironmentStops, PanicWithTheMessageAndEndWith101) {
  auto r = run(parity_exe(), {.args = GetParam().args, .env = GetParam().env});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("error: "), std::string::npos) << r.err;
}

// TEST_ALLOW_UNSTABLE set to the empty string still lets -Z through. The time setting must be two
// comma-separated numbers and is read under --report-time even when only listing.
INSTANTIATE_TEST_SUITE_P(
    Settings, EnvironmentStops,
    testing::Values(
        StopCase{{"-Zunstable-options"},
                 {{"TEST_ALLOW_UNSTABLE", ""}, {"TEST_SHUFFLE_SEED", "abc"}},
                 "TEST_SHUFFLE_SEED is `abc`, should be a number."},
        StopCase{{"-Zunstable-options", "--report-time", "--list"},
                 {{"TEST_ALLOW_UNSTABLE", ""}, {"TEST_TIME_INTEGRATION", "500"}},
                 "Duration variable TEST_TIME_INTEGRATION expected to have 2 numbers separated "
                 "by comma, but got 500"}));

// These need the listing writers and the run driver.
TEST(CommandLineSuccess, LogfileWarningFollowsASuccessfulParse) {
  test_support::TempDir dir;
  // The listing succeeds and the deprecation warning, without a trailing newline, goes to standard
  // error.
  auto r = run(parity_exe(), {.args = {"--list", "--logfile", dir.file("list.log")}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "warning: `--logfile` is deprecated");
  // Each name with its kind, a blank line, then the counts of tests and benchmarks.
  EXPECT_EQ(r.out,
            "attack_height_label_table_matches_ace: test\n"
            "attack_height_matches_ace_enum: test\n"
            "\n"
            "2 tests, 0 benchmarks\n");
  // The log file gets one "test" line per listed check and no count line.
  EXPECT_EQ(test_support::read_file(dir.file("list.log")),
            "test attack_height_label_table_matches_ace\ntest attack_height_matches_ace_enum\n");
}

TEST(CommandLineSuccess, SettingsThatAreNotReadCannotStopTheProcess) {
  // Without -Z the seed setting is not read; without a time option the time settings are not.
  auto r = run(parity_exe(), {.args = {"--list", "zzz"},
                              .env = {{"TEST_SHUFFLE_SEED", "abc"},
                                      {"TEST_TIME_UNIT", "x"},
                                      {"TEST_ALLOW_UNSTABLE", ""}}});
  // The filter "zzz" matches nothing, so only the count line is listed. The status stays 0 even
  // though the bad settings are present.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "0 tests, 0 benchmarks\n");
}

}  // namespace
