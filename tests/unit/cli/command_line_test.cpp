/*
 * Tests the step that turns an argument list and an environment into run options, an option error,
 * a stop caused by a bad setting, or help. A fake environment serves settings from a map and
 * records each name it is asked for and each time-limit request, so the tests check both the
 * outcome and which settings were read, and in what order. Parameterised suites pin every error
 * message, the options built from accepted argument lists, and the read order. Direct tests cover
 * the help text, and the logfile warning that parse_command_line writes to standard error, caught
 * by redirecting a descriptor into a file.
 */
#include "cli/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "cli/option_interpretation.h"
#include "support/golden.h"
#include "support/process.h"

namespace runner {
namespace {

using Env = std::map<std::string, std::string>;

// An environment from a map that remembers which settings were read, in order, and how the
// time-limit reader was called.
struct FakeEnvironment {
  // A missing key reads as unset, which the interpretation treats differently from a key with an
  // empty value.
  Env values;
  // Every name asked for, including unset ones, in the order of the requests.
  std::vector<std::string> reads;
  // The enforce argument of each time-limit request.
  std::vector<bool> time_limit_calls;

  // Both callbacks capture this, so the fake must outlive the interpretation that uses them; each
  // test keeps it on the stack across the call.
  Environment lookup() {
    return Environment{[this](const char* name) -> std::optional<std::string> {
                         // Recorded before the lookup, so names that are not set still appear in
                         // the log.
                         reads.emplace_back(name);
                         auto it = values.find(name);
                         if (it == values.end()) return std::nullopt;
                         return it->second;
                       },
                       [this](bool enforce) {
                         time_limit_calls.push_back(enforce);
                         TimeLimits limits;
                         limits.enforce = enforce;
                         // Fixed durations let results be compared with fake_limits; the two must
                         // use the same numbers.
                         limits.unit = {Duration::from_millis(7), Duration::from_millis(9)};
                         return limits;
                       }};
  }
};

Interpretation interpret(std::vector<std::string> args, FakeEnvironment& env) {
  // A program name is inserted as the first argument, so the cases list only options.
  args.insert(args.begin(), "./attack_height_parity");
  return interpret_command_line(args, env.lookup());
}

// The setting is present but empty; the cases show that any present value, even "0", allows
// experimental options together with -Z unstable-options.
const Env kAllow = {{"TEST_ALLOW_UNSTABLE", ""}};

struct ErrorCase {
  std::vector<std::string> args;
  Env env;
  std::string message;
};

class CommandLineErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(CommandLineErrorTest, FailsWithMessage) {
  FakeEnvironment env{GetParam().env};
  Interpretation result = interpret(GetParam().args, env);
  // Only the OptionError alternative is accepted; help, a stop caused by a setting, or options
  // fail the assertion.
  ASSERT_TRUE(std::holds_alternative<OptionError>(result));
  EXPECT_EQ(std::get<OptionError>(result).message, GetParam().message);
}

const std::string kExperimental =
    " is only accepted on an experimental build with -Z unstable-options";

// The cases with several faults show the order of the checks: reading errors beat --help; -Z fails
// without the setting whatever its value; the experimental flags are checked in a fixed order
// (force-run-in-process, exclude-should-panic, fail-fast, report-time, ensure-time, shuffle, then
// shuffle-seed) before every later check; conflicting ignored modes beat a zero thread count and a
// bad colour; the colour is checked before the format. Thread counts and seeds reject a minus
// sign, a space, an empty string and 2^64.
INSTANTIATE_TEST_SUITE_P(
    EveryMessage, CommandLineErrorTest,
    testing::Values(
        // Reading.
        ErrorCase{{"--bogus"}, {}, "Unrecognized option: 'bogus'"},
        ErrorCase{{"--list=1"}, {}, "Option 'list' does not take an argument"},
        ErrorCase{{"--test-threads"}, {}, "Argument to option 'test-threads' missing"},
        ErrorCase{{"--format", "json", "--format", "json"},
                  kAllow,
                  "Option 'format' given more than once"},
        ErrorCase{{"-q", "--quiet"}, {}, "Option 'quiet' given more than once"},
        // Help is decided only after reading succeeded.
        ErrorCase{{"--help", "--help"}, {}, "Option 'help' given more than once"},
        ErrorCase{{"--help", "--bogus"}, {}, "Unrecognized option: 'bogus'"},
        // The -Z gate.
        ErrorCase{{"-Z", "unstable-options"},
                  {},
                  "the option `Z` is only accepted on an experimental build"},
        ErrorCase{{"-Zfoo"}, {}, "the option `Z` is only accepted on an experimental build"},
        ErrorCase{{"-Z", "unstable-options", "--shuffle"},
                  {},
                  "the option `Z` is only accepted on an experimental build"},
        ErrorCase{{"-Z", "Unstable-options"}, kAllow, "Unrecognized option to `Z`"},
        ErrorCase{{"-Zq"}, kAllow, "Unrecognized option to `Z`"},
        // Experimental flags, in their fixed order, before every later check.
        ErrorCase{
            {"--force-run-in-process"}, {}, "The \"force-run-in-process\" flag" + kExperimental},
        ErrorCase{
            {"--exclude-should-panic"}, {}, "The \"exclude-should-panic\" flag" + kExperimental},
        ErrorCase{{"--fail-fast"}, {}, "The \"fail-fast\" flag" + kExperimental},
        ErrorCase{{"--report-time"}, {}, "The \"report-time\" flag" + kExperimental},
        ErrorCase{{"--ensure-time"}, {}, "The \"ensure-time\" flag" + kExperimental},
        ErrorCase{{"--ensure-time", "--fail-fast", "--exclude-should-panic"},
                  {},
                  "The \"exclude-should-panic\" flag" + kExperimental},
        ErrorCase{{"--force-run-in-process", "--include-ignored", "--ignored"},
                  {},
                  "The \"force-run-in-process\" flag" + kExperimental},
        ErrorCase{{"--shuffle"}, kAllow, "The \"shuffle\" flag" + kExperimental},
        ErrorCase{{"--shuffle-seed=x", "--shuffle"}, {}, "The \"shuffle\" flag" + kExperimental},
        ErrorCase{{"--report-time", "--shuffle"}, {}, "The \"report-time\" flag" + kExperimental},
        ErrorCase{{"--shuffle-seed", "1"}, {}, "The \"shuffle-seed\" option" + kExperimental},
        ErrorCase{{"--shuffle-seed=x", "--format=json"},
                  {},
                  "The \"shuffle-seed\" option" + kExperimental},
        // Shuffle seed values.
        ErrorCase{{"-Zunstable-options", "--shuffle-seed=x"},
                  kAllow,
                  "argument for --shuffle-seed must be a number (error: invalid digit found in "
                  "string)"},
        ErrorCase{{"-Zunstable-options", "--shuffle-seed="},
                  kAllow,
                  "argument for --shuffle-seed must be a number (error: cannot parse integer from "
                  "empty string)"},
        ErrorCase{{"-Zunstable-options", "--shuffle-seed=18446744073709551616"},
                  kAllow,
                  "argument for --shuffle-seed must be a number (error: number too large to fit "
                  "in target type)"},
        ErrorCase{{"-Zunstable-options", "--shuffle-seed=-1"},
                  kAllow,
                  "argument for --shuffle-seed must be a number (error: invalid digit found in "
                  "string)"},
        // Ignored modes.
        ErrorCase{{"--include-ignored", "--ignored"},
                  {},
                  "the options --include-ignored and --ignored are mutually exclusive"},
        ErrorCase{{"--ignored", "--include-ignored", "--test-threads=0", "--color=x"},
                  {},
                  "the options --include-ignored and --ignored are mutually exclusive"},
        // Thread counts.
        ErrorCase{{"--test-threads=0"}, {}, "argument for --test-threads must not be 0"},
        ErrorCase{{"--test-threads=+0"}, {}, "argument for --test-threads must not be 0"},
        ErrorCase{{"--test-threads=00"}, {}, "argument for --test-threads must not be 0"},
        ErrorCase{{"--test-threads", "000"}, {}, "argument for --test-threads must not be 0"},
        ErrorCase{{"--test-threads=-1"},
                  {},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
        ErrorCase{{"--test-threads=+"},
                  {},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
        ErrorCase{{"--test-threads= 4"},
                  {},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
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
        ErrorCase{
            {"--test-threads=0", "--color=bad"}, {}, "argument for --test-threads must not be 0"},
        // Colour and format.
        ErrorCase{{"--color=Always"},
                  {},
                  "argument for --color must be auto, always, or never (was Always)"},
        ErrorCase{{"--color="}, {}, "argument for --color must be auto, always, or never (was )"},
        ErrorCase{{"--color=bad", "--format=bad"},
                  {},
                  "argument for --color must be auto, always, or never (was bad)"},
        ErrorCase{{"--format=json"}, {}, "The \"json\" format" + kExperimental},
        ErrorCase{{"-q", "--format=json"}, {}, "The \"json\" format" + kExperimental},
        ErrorCase{{"--format=junit"}, kAllow, "The \"junit\" format" + kExperimental},
        ErrorCase{{"--format=xml"},
                  {},
                  "argument for --format must be pretty, terse, json or junit (was xml)"},
        ErrorCase{{"-Zunstable-options", "--format=JSON"},
                  kAllow,
                  "argument for --format must be pretty, terse, json or junit (was JSON)"}));

// expect starts from a default RunOptions and sets only the fields the case changes.
struct OptionsCase {
  std::vector<std::string> args;
  Env env;
  std::function<void(RunOptions&)> expect;  // applied to the defaults
};

// Compares field by field, so a failure names the field that differs; time limits are compared on
// presence first and on value only when both are set.
void expect_same(const RunOptions& a, const RunOptions& b) {
  EXPECT_EQ(a.list, b.list);
  EXPECT_EQ(a.filters, b.filters);
  EXPECT_EQ(a.exact, b.exact);
  EXPECT_EQ(a.force_run_in_process, b.force_run_in_process);
  EXPECT_EQ(a.exclude_should_panic, b.exclude_should_panic);
  EXPECT_EQ(a.ignored_mode, b.ignored_mode);
  EXPECT_EQ(a.include_tests, b.include_tests);
  EXPECT_EQ(a.include_benchmarks, b.include_benchmarks);
  EXPECT_EQ(a.logfile, b.logfile);
  EXPECT_EQ(a.no_capture, b.no_capture);
  EXPECT_EQ(a.color, b.color);
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.shuffle, b.shuffle);
  EXPECT_EQ(a.shuffle_seed, b.shuffle_seed);
  EXPECT_EQ(a.test_threads, b.test_threads);
  EXPECT_EQ(a.skip, b.skip);
  EXPECT_EQ(a.time_limits.has_value(), b.time_limits.has_value());
  if (a.time_limits && b.time_limits) {
    EXPECT_TRUE(*a.time_limits == *b.time_limits);
  }
  EXPECT_EQ(a.show_output, b.show_output);
  EXPECT_EQ(a.run_in_child_processes, b.run_in_child_processes);
  EXPECT_EQ(a.fail_fast, b.fail_fast);
}

class CommandLineOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(CommandLineOptionsTest, BuildsRunOptions) {
  FakeEnvironment env{GetParam().env};
  Interpretation result = interpret(GetParam().args, env);
  // On failure the error message is printed, which makes a wrongly rejected case readable.
  ASSERT_TRUE(std::holds_alternative<RunOptions>(result))
      << (std::holds_alternative<OptionError>(result) ? std::get<OptionError>(result).message
                                                      : "not options");
  RunOptions expected;
  GetParam().expect(expected);
  expect_same(std::get<RunOptions>(result), expected);
}

// Matches the time-limit callback of FakeEnvironment; changing one without the other breaks the
// time-limit cases.
TimeLimits fake_limits(bool enforce) {
  TimeLimits limits;
  limits.enforce = enforce;
  limits.unit = {Duration::from_millis(7), Duration::from_millis(9)};
  return limits;
}

const std::string kZ = "-Zunstable-options";

// -q gives the terse format unless a format is given explicitly, even when the explicit format
// comes before -q. Thread counts accept a leading plus and zeros ("007" gives 7) and go up to 2^64
// - 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, CommandLineOptionsTest,
    testing::Values(
        OptionsCase{{}, {}, [](RunOptions&) {}},
        // Format and -q: an explicit format wins.
        OptionsCase{{"-q"}, {}, [](RunOptions& o) { o.format = ReportFormat::terse; }},
        OptionsCase{{"-q", "--format=pretty"}, {}, [](RunOptions&) {}},
        OptionsCase{
            {"--format", "terse"}, {}, [](RunOptions& o) { o.format = ReportFormat::terse; }},
        OptionsCase{{kZ, "--format=json", "-q"},
                    kAllow,
                    [](RunOptions& o) { o.format = ReportFormat::json; }},
        OptionsCase{
            {kZ, "--format=junit"}, kAllow, [](RunOptions& o) { o.format = ReportFormat::junit; }},
        // Benchmarks and tests.
        OptionsCase{{"--bench"},
                    {},
                    [](RunOptions& o) {
                      // --bench alone turns tests off; adding --test brings them back beside
                      // benchmarks.
                      o.include_tests = false;
                      o.include_benchmarks = true;
                    }},
        OptionsCase{{"--bench", "--test"}, {}, [](RunOptions& o) { o.include_benchmarks = true; }},
        OptionsCase{{"--test"}, {}, [](RunOptions&) {}},
        // Thread counts.
        OptionsCase{{"--test-threads=+4"}, {}, [](RunOptions& o) { o.test_threads = 4; }},
        OptionsCase{{"--test-threads", "007"}, {}, [](RunOptions& o) { o.test_threads = 7; }},
        OptionsCase{{"--test-threads=18446744073709551615"},
                    {},
                    [](RunOptions& o) { o.test_threads = 18446744073709551615u; }},
        // Colour.
        OptionsCase{{"--color=always"}, {}, [](RunOptions& o) { o.color = ColorMode::always; }},
        OptionsCase{{"--color", "never"}, {}, [](RunOptions& o) { o.color = ColorMode::never; }},
        OptionsCase{{"--color=auto"}, {}, [](RunOptions&) {}},
        // Ignored modes.
        OptionsCase{{"--include-ignored"},
                    {},
                    [](RunOptions& o) { o.ignored_mode = IgnoredMode::include; }},
        OptionsCase{{"--ignored"}, {}, [](RunOptions& o) { o.ignored_mode = IgnoredMode::only; }},
        // Simple settings, filters and skips.
        OptionsCase{{"--list", "--exact", "--show-output", "--logfile", "out.txt", "b", "a"},
                    {},
                    [](RunOptions& o) {
                      // Arguments that are not options become filters, kept in the order they were
                      // given.
                      o.list = true;
                      o.exact = true;
                      o.show_output = true;
                      o.logfile = "out.txt";
                      o.filters = {"b", "a"};
                    }},
        OptionsCase{{"--skip", "x", "f", "--skip=", "--", "--list", "-q"},
                    {},
                    [](RunOptions& o) {
                      // "--skip=" adds an empty skip string, and "--" ends option reading, so
                      // "--list" and "-q" after it become filters.
                      o.skip = {"x", ""};
                      o.filters = {"f", "--list", "-q"};
                    }},
        // Capture: the two flags are separate options; the setting decides without them.
        OptionsCase{{"--nocapture", "--no-capture"},
                    {{"TEST_NOCAPTURE", "0"}},
                    [](RunOptions& o) { o.no_capture = true; }},
        OptionsCase{{"--nocapture"}, {}, [](RunOptions& o) { o.no_capture = true; }},
        OptionsCase{{}, {{"TEST_NOCAPTURE", "0"}}, [](RunOptions&) {}},
        OptionsCase{{}, {{"TEST_NOCAPTURE", ""}}, [](RunOptions& o) { o.no_capture = true; }},
        OptionsCase{{}, {{"TEST_NOCAPTURE", "false"}}, [](RunOptions& o) { o.no_capture = true; }},
        // Experimental settings need -Z unstable-options and TEST_ALLOW_UNSTABLE.
        OptionsCase{{kZ, "--shuffle", "--shuffle-seed=+12", "--fail-fast", "--force-run-in-process",
                     "--exclude-should-panic"},
                    kAllow,
                    [](RunOptions& o) {
                      // Every experimental setting at once, accepted only with both -Z
                      // unstable-options and the setting; "+12" is read as 12.
                      o.shuffle = true;
                      o.shuffle_seed = 12;
                      o.fail_fast = true;
                      o.force_run_in_process = true;
                      o.exclude_should_panic = true;
                    }},
        OptionsCase{
            {},
            {{"TEST_ALLOW_UNSTABLE", "1"}, {"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "3"}},
            [](RunOptions&) {}},
        OptionsCase{{kZ},
                    {{"TEST_ALLOW_UNSTABLE", "0"}, {"TEST_SHUFFLE", "1"}},
                    [](RunOptions& o) { o.shuffle = true; }},
        OptionsCase{{kZ}, {{"TEST_ALLOW_UNSTABLE", ""}, {"TEST_SHUFFLE", "0"}}, [](RunOptions&) {}},
        OptionsCase{{kZ},
                    {{"TEST_ALLOW_UNSTABLE", ""}, {"TEST_SHUFFLE", ""}},
                    [](RunOptions& o) { o.shuffle = true; }},
        OptionsCase{{kZ},
                    {{"TEST_ALLOW_UNSTABLE", ""}, {"TEST_SHUFFLE_SEED", "+0042"}},
                    [](RunOptions& o) { o.shuffle_seed = 42; }},
        OptionsCase{{kZ, "--shuffle-seed=5"},
                    {{"TEST_ALLOW_UNSTABLE", ""}, {"TEST_SHUFFLE_SEED", "not a number"}},
                    [](RunOptions& o) { o.shuffle_seed = 5; }},
        // Time limits come from the reader, told whether they are enforced.
        OptionsCase{{kZ, "--report-time"},
                    kAllow,
                    [](RunOptions& o) { o.time_limits = fake_limits(false); }},
        OptionsCase{{kZ, "--ensure-time"},
                    kAllow,
                    [](RunOptions& o) { o.time_limits = fake_limits(true); }},
        OptionsCase{{kZ, "--report-time", "--ensure-time"}, kAllow, [](RunOptions& o) {
                      // When both time flags are given, the limits are enforced; the reader is
                      // asked once, with true.
                      o.time_limits = fake_limits(true);
                    }}));

// The shuffle-seed setting is read before the colour is checked, so its bad value stops
// interpretation before the colour error; a leading space is not accepted.
TEST(CommandLine, BadShuffleSeedSettingStopsWithItsValue) {
  FakeEnvironment env{{{"TEST_ALLOW_UNSTABLE", ""}, {"TEST_SHUFFLE_SEED", " 7"}}};
  Interpretation result = interpret({kZ, "--color=bad"}, env);
  ASSERT_TRUE(std::holds_alternative<SettingStop>(result));
  EXPECT_EQ(std::get<SettingStop>(result).message,
            "TEST_SHUFFLE_SEED is ` 7`, should be a number.");
}

// Settings are read only when their rule applies, in the order of the interpretation.
struct ReadsCase {
  std::vector<std::string> args;
  Env env;
  std::vector<std::string> reads;
  std::vector<bool> time_limit_calls;
};

class CommandLineReadsTest : public testing::TestWithParam<ReadsCase> {};

TEST_P(CommandLineReadsTest, ReadsOnlyWhatTheOptionsNeed) {
  FakeEnvironment env{GetParam().env};
  (void)interpret(GetParam().args, env);
  EXPECT_EQ(env.reads, GetParam().reads);
  EXPECT_EQ(env.time_limit_calls, GetParam().time_limit_calls);
}

// --no-capture skips reading TEST_NOCAPTURE; help and reading errors read nothing; -Zx without the
// setting reads only the allow flag. Command-line shuffle options skip the shuffle settings. With
// --ensure-time and a bad seed, the reader is asked for limits before the seed fails, and
// TEST_SHUFFLE_SEED is never read.
INSTANTIATE_TEST_SUITE_P(Order, CommandLineReadsTest,
                         testing::Values(ReadsCase{{}, kAllow, {"TEST_NOCAPTURE"}, {}},
                                         ReadsCase{{"--no-capture"}, {}, {}, {}},
                                         ReadsCase{{"--help", "-Z", "x"}, kAllow, {}, {}},
                                         ReadsCase{{"--bogus", "-Z", "x"}, kAllow, {}, {}},
                                         ReadsCase{{"-Zx"}, {}, {"TEST_ALLOW_UNSTABLE"}, {}},
                                         ReadsCase{{kZ, "--report-time"},
                                                   kAllow,
                                                   {"TEST_ALLOW_UNSTABLE", "TEST_SHUFFLE",
                                                    "TEST_SHUFFLE_SEED", "TEST_NOCAPTURE"},
                                                   {false}},
                                         ReadsCase{
                                             {kZ, "--shuffle", "--shuffle-seed=1", "--nocapture"},
                                             kAllow,
                                             {"TEST_ALLOW_UNSTABLE"},
                                             {}},
                                         // A failure ends the reading of settings.
                                         ReadsCase{{kZ, "--ensure-time", "--shuffle-seed=x"},
                                                   kAllow,
                                                   {"TEST_ALLOW_UNSTABLE", "TEST_SHUFFLE"},
                                                   {true}},
                                         ReadsCase{{"--color=bad"}, {}, {"TEST_NOCAPTURE"}, {}}));

// Help wins over errors found later, such as an unknown format, conflicting ignored modes, a zero
// thread count or a bad -Z, even when the help option is not first; "--h" and "-hq" count as help.
// args[0] in the failure message is the first option, because interpret prepends the program name
// to its own copy.
TEST(CommandLine, HelpIsTheExactTextAndComesBeforeInterpretation) {
  for (std::vector<std::string> args : {std::vector<std::string>{"-h"},
                                        {"--help"},
                                        {"--h"},
                                        {"--help", "--format=xml"},
                                        {"-hq", "--include-ignored", "--ignored"},
                                        {"--test-threads=0", "--help", "-Zbad"}}) {
    FakeEnvironment env;
    Interpretation result = interpret(args, env);
    ASSERT_TRUE(std::holds_alternative<HelpRequested>(result)) << args[0];
    EXPECT_GOLDEN("cli/help.txt", std::get<HelpRequested>(result).text);
  }
}

TEST(CommandLine, HelpNamesTheProgramAsStarted) {
  FakeEnvironment env;
  Interpretation result = interpret_command_line({"/opt/x y/checks", "-h"}, env.lookup());
  ASSERT_TRUE(std::holds_alternative<HelpRequested>(result));
  // rfind with position 0 checks that the text starts with the usage line, and that the path with
  // its space is printed unchanged.
  EXPECT_EQ(std::get<HelpRequested>(result).text.rfind(
                "Usage: /opt/x y/checks [OPTIONS] [FILTERS...]\n\n", 0),
            0u);
  EXPECT_EQ(runner_help_text("...").rfind("Usage: ... [OPTIONS] [FILTERS...]\n\n", 0), 0u);
}

TEST(CommandLine, EmptyArgumentListGivesDefaults) {
  FakeEnvironment env;
  // Even without a program name, interpretation gives the default options.
  Interpretation result = interpret_command_line({}, env.lookup());
  ASSERT_TRUE(std::holds_alternative<RunOptions>(result));
  expect_same(std::get<RunOptions>(result), RunOptions{});
}

// Sends a descriptor into a temporary file for the life of the object.
class CapturedFd {
 public:
  // dir_ is declared before path_, so it is built first and dir_.file can be used in this
  // initializer list.
  explicit CapturedFd(int fd) : fd_(fd), path_(dir_.file("captured")) {
    // A copy of the original descriptor, so it can be put back when capturing ends.
    saved_ = ::dup(fd_);
    int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, fd_);
    ::close(file);
  }
  // Puts the descriptor back if finish was not called.
  ~CapturedFd() { restore(); }
  std::string finish() {
    // Restoring before reading sends any later output of the test to the original descriptor
    // again.
    restore();
    return test_support::read_file(path_);
  }

 private:
  void restore() {
    // saved_ set to -1 makes a second call do nothing, so the destructor after finish does not
    // duplicate a closed descriptor.
    if (saved_ < 0) return;
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
  }
  test_support::TempDir dir_;
  int fd_;
  std::string path_;
  int saved_ = -1;
};

// The deprecation warning appears only when the whole line is accepted; a bad colour or an unknown
// option after --logfile gives no warning. args[1] labels failures, since args[0] is the program
// name.
TEST(ParseCommandLine, WarnsAboutLogfileOnlyAfterEverythingSucceeded) {
  struct Case {
    std::vector<std::string> args;
    bool options;
    std::string err;
  };
  for (const Case& c :
       {Case{{"p", "--logfile", "out.txt"}, true, "warning: `--logfile` is deprecated"},
        Case{{"p", "--list"}, true, ""},
        Case{{"p", "--logfile", "out.txt", "--color=bad"}, false, ""},
        Case{{"p", "--logfile=out.txt", "--bogus"}, false, ""}}) {
    CapturedFd err(STDERR_FILENO);
    ParseOutcome outcome = parse_command_line(c.args);
    std::string written = err.finish();
    EXPECT_EQ(std::holds_alternative<RunOptions>(outcome), c.options) << c.args[1];
    EXPECT_EQ(written, c.err) << c.args[1];
  }
}

TEST(ParseCommandLine, PrintsHelpToStandardOutput) {
  CapturedFd out(STDOUT_FILENO);
  // Help goes to standard output, and the outcome only records that it was shown.
  ParseOutcome outcome = parse_command_line({"./attack_height_parity", "--h"});
  std::string written = out.finish();
  EXPECT_TRUE(std::holds_alternative<HelpShown>(outcome));
  EXPECT_GOLDEN("cli/help.txt", written);
}

}  // namespace
}  // namespace runner
