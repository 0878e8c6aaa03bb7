/*
 * Turns the argument list and environment settings into help, an error, a stop or run options.
 * read_options first matches the arguments against the row table. interpret_command_line then
 * checks for help, then -Z, and fills one RunOptions through four groups in a fixed order; the
 * first failure in any group becomes the answer. The allowed flag from -Z gates the experimental
 * flags, the shuffle settings and the json and junit formats. The environment is reached only
 * through the Environment callbacks passed in.
 */
#include "cli/option_interpretation.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "core/number.h"

RUNNER_BEGIN_NAMESPACE
namespace {

using Kind = OptionKind;

// Rows in help order, with the hidden nocapture row last; runner_help_text relies on that when it
// drops the final row. The Z row has only a short name, so the help shows its hint after "-Z " and
// read_options names it 'Z' in its messages.
constexpr std::array<OptionSpec, 24> kOptionTable = {{
    {0, "include-ignored", "", "Run ignored and not ignored tests", Kind::flag},
    {0, "ignored", "", "Run only ignored tests", Kind::flag},
    {0, "force-run-in-process", "", "Forces tests to run in-process when panics abort", Kind::flag},
    {0, "exclude-should-panic", "", "Excludes tests marked as should panic", Kind::flag},
    {0, "test", "", "Run tests and not benchmarks", Kind::flag},
    {0, "bench", "", "Run benchmarks instead of tests", Kind::flag},
    {0, "list", "", "List all tests and benchmarks", Kind::flag},
    {0, "fail-fast", "", "Don't start new tests after the first failure", Kind::flag},
    {'h', "help", "", "Display this message", Kind::flag},
    {0, "logfile", "PATH", "Write logs to the specified file (deprecated)", Kind::value},
    {0, "no-capture", "", "don't capture stdout/stderr of each task, allow printing directly",
     Kind::flag},
    {0, "test-threads", "n_threads", "Number of threads used for running tests in parallel",
     Kind::value},
    {0, "skip", "FILTER",
     "Skip tests whose names contain FILTER (this flag can be used multiple times)",
     Kind::repeatable},
    {'q', "quiet", "",
     "Display one character per test instead of one line. Alias to --format=terse", Kind::flag},
    {0, "exact", "", "Exactly match filters rather than by substring", Kind::flag},
    {0, "color", "auto|always|never",
     "Configure coloring of output:\n"
     "    auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "    always = always colorize output;\n"
     "    never  = never colorize output;",
     Kind::value},
    {0, "format", "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "    pretty = Print verbose output;\n"
     "    terse  = Display one character per test;\n"
     "    json   = Output a json document;\n"
     "    junit  = Output a JUnit document",
     Kind::value},
    {0, "show-output", "", "Show captured stdout of successful tests", Kind::flag},
    {'Z', "", "unstable-options",
     "Enable experimental flags:\n"
     "    unstable-options = Allow use of experimental features",
     Kind::value},
    {0, "report-time", "",
     "Show execution time of each test.\n"
     "\n"
     "Threshold values for colorized output can be configured via\n"
     "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
     "`TEST_TIME_DOCTEST` environment variables.\n"
     "\n"
     "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
     "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
     "is 0.5 seconds, and the critical time is 2 seconds.\n"
     "\n"
     "Not available for --format=terse",
     Kind::flag},
    {0, "ensure-time", "",
     "Treat excess of the test execution time limit as error.\n"
     "\n"
     "Threshold values for this option can be configured via\n"
     "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
     "`TEST_TIME_DOCTEST` environment variables.\n"
     "\n"
     "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
     "\n"
     "`CRITICAL_TIME` here means the limit that should not be exceeded by test.",
     Kind::flag},
    {0, "shuffle", "", "Run tests in random order", Kind::flag},
    {0, "shuffle-seed", "SEED",
     "Run tests in random order; seed the random number generator with SEED", Kind::value},
    // Kept for old callers; accepted but left out of the help.
    {0, "nocapture", "", "Deprecated, use `--no-capture`", Kind::flag},
}};

// Appended unchanged after the option rows; it is not passed through wrap_help, so its own line
// breaks and indentation stay as written.
constexpr std::string_view kClosingText =
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    RUNNER_TEST - Declares a check: a function without arguments that the\n"
    "                  runner calls as one test.\n"
    "    RUNNER_BENCH - Declares a benchmark: a function that takes one argument,\n"
    "                   the runner::Bencher measuring handle.\n"
    "    runner::should_panic - The check passes only if its code panics, through\n"
    "                           a failed assertion or an explicit panic. Given an\n"
    "                           expected text, runner::should_panic(\"text\"), the\n"
    "                           panic message must also contain that text.\n"
    "    runner::ignore - Leaves the check out of normal runs; --ignored or\n"
    "                     --include-ignored run it.\n";

// "The \"shuffle\" flag is only accepted ...", "The \"json\" format is only accepted ...".
OptionError not_allowed(std::string_view what, std::string_view name) {
  // `what` is "flag", "option" or "format", and `name` is the flag name or the format value, e.g.
  // not_allowed("format", "json").
  return {"The \"" + std::string(name) + "\" " + std::string(what) +
          " is only accepted on an experimental build with -Z unstable-options"};
}

// Switch settings: on when present with any value except "0".
bool switched_on(const std::optional<std::string>& value) {
  // Only the exact text "0" turns a setting off; an empty value, "false" or " 0" all count as on.
  return value && *value != "0";
}

// Why a group of options ends the interpretation early.
using Stop = std::variant<OptionError, SettingStop>;

// A whole unsigned number no larger than `limit`, or the message `describe` makes of the reason.
template <class Describe>
std::variant<std::uint64_t, std::string> number_or_message(
    std::string_view text, Describe describe,
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) {
  auto parsed = parse_unsigned(text);
  // The parser's own reason is passed to `describe` unchanged.
  if (auto* error = std::get_if<NumberError>(&parsed)) return describe(*error);
  // A value that parses but exceeds `limit` is reported with NumberError::too_large.
  if (std::get<std::uint64_t>(parsed) > limit) return describe(NumberError::too_large);
  return std::get<std::uint64_t>(parsed);
}

// The message for an option argument that is not a number: "{start} (error: {reason})".
auto argument_message(std::string start) {
  // The start text is moved into the lambda, so the returned describer owns it and can outlive the
  // argument; e.g. "argument for --shuffle-seed must be a number (error: " followed by reason_text
  // and ")".
  return [start = std::move(start)](NumberError error) {
    return start + " (error: " + std::string(reason_text(error)) + ")";
  };
}

// -Z unstable-options; true when it was given and is allowed.
std::variant<bool, OptionError> read_unstable(const OptionMatches& given,
                                             const Environment& environment) {
  // value gives the first occurrence; read_options has already refused a second -Z.
  auto z = given.value("Z");
  if (!z) return false;
  // Only presence is checked, so TEST_ALLOW_UNSTABLE set to any value, even "" or "0", allows -Z.
  // This check comes before the value check, so a wrong -Z value without the setting reports the
  // build message.
  if (!environment.setting("TEST_ALLOW_UNSTABLE")) {
    return OptionError{"the option `Z` is only accepted on an experimental build"};
  }
  if (*z != "unstable-options") return OptionError{"Unrecognized option to `Z`"};
  return true;
}

// The flags only an experimental build accepts, and the time limits they may ask for.
std::optional<OptionError> read_experimental_flags(const OptionMatches& given, bool allowed,
                                                   const Environment& environment,
                                                   RunOptions& options) {
  // Every given flag is checked before any field is set. The first refused flag in this list order
  // names the message, e.g. --ensure-time together with --fail-fast reports fail-fast.
  for (std::string_view flag : {"force-run-in-process", "exclude-should-panic", "fail-fast",
                                "report-time", "ensure-time"}) {
    if (given.given(flag) && !allowed) return not_allowed("flag", flag);
  }
  // Reached only when every given flag is allowed, so on a build without -Z these three stay
  // false.
  options.force_run_in_process = given.given("force-run-in-process");
  options.exclude_should_panic = given.given("exclude-should-panic");
  options.fail_fast = given.given("fail-fast");

  bool report_time = given.given("report-time");
  bool ensure_time = given.given("ensure-time");
  // time_limits is called only when either flag is given, with enforce true only for
  // --ensure-time; --report-time alone calls time_limits(false).
  if (report_time || ensure_time) options.time_limits = environment.time_limits(ensure_time);
  return std::nullopt;
}

// --shuffle and --shuffle-seed, or TEST_SHUFFLE and TEST_SHUFFLE_SEED on an experimental build.
std::optional<Stop> read_ordering(const OptionMatches& given, bool allowed,
                                  const Environment& environment, RunOptions& options) {
  // The flag wins over TEST_SHUFFLE. Without -Z allowed, the setting is never read and shuffle
  // keeps its RunOptions default.
  if (given.given("shuffle")) {
    if (!allowed) return not_allowed("flag", "shuffle");
    options.shuffle = true;
  } else if (allowed) {
    options.shuffle = switched_on(environment.setting("TEST_SHUFFLE"));
  }

  // Seed and shuffle are read independently: a seed given without --shuffle still sets
  // shuffle_seed, and the flag or setting for one does not affect the other.
  if (auto seed = given.value("shuffle-seed")) {
    if (!allowed) return not_allowed("option", "shuffle-seed");
    // e.g. "--shuffle-seed=abc" gives "argument for --shuffle-seed must be a number (error: " plus
    // the parser's reason and ")".
    auto number =
        number_or_message(*seed, argument_message("argument for --shuffle-seed must be a number"));
    if (auto* message = std::get_if<std::string>(&number)) return OptionError{*message};
    options.shuffle_seed = std::get<std::uint64_t>(number);
  } else if (allowed) {
    if (auto value = environment.setting("TEST_SHUFFLE_SEED")) {
      // This message drops the parse reason and quotes the raw value. It becomes a SettingStop,
      // which parse_command_line turns into a panic, instead of an OptionError.
      auto number = number_or_message(*value, [&](NumberError) {
        return "TEST_SHUFFLE_SEED is `" + *value + "`, should be a number.";
      });
      if (auto* message = std::get_if<std::string>(&number)) return SettingStop{*message};
      options.shuffle_seed = std::get<std::uint64_t>(number);
    }
  }
  return std::nullopt;
}

// Which checks run: filters, skips, ignored ones, tests and benchmarks, listing.
std::optional<OptionError> read_selection(const OptionMatches& given, RunOptions& options) {
  // Fields are filled before the mutual-exclusion check; on that error the caller discards
  // options, so the partial state is never seen.
  bool include_ignored = given.given("include-ignored");
  options.exact = given.given("exact");
  options.list = given.given("list");
  options.skip = given.values("skip");
  bool bench = given.given("bench");
  options.include_benchmarks = bench;
  // --bench alone gives benchmarks only, --bench with --test gives both, and neither gives tests
  // only, so at least one of the two is always true.
  options.include_tests = !bench || given.given("test");

  bool only_ignored = given.given("ignored");
  if (include_ignored && only_ignored) {
    return OptionError{"the options --include-ignored and --ignored are mutually exclusive"};
  }
  // include wins when only --include-ignored is given, only when only --ignored is given, and skip
  // when neither is.
  options.ignored_mode = include_ignored ? IgnoredMode::include
                         : only_ignored  ? IgnoredMode::only
                                         : IgnoredMode::skip;

  // Free arguments keep their command-line order and include everything after "--".
  options.filters = given.free_arguments();
  return std::nullopt;
}

// How the run goes and shows: capture, threads, colour, format, output of passing checks.
std::optional<OptionError> read_output(const OptionMatches& given, bool allowed,
                                       const Environment& environment, RunOptions& options) {
  // The path is stored as given; nothing here checks that it can be created.
  options.logfile = given.value("logfile");

  // Either spelling of the flag turns capture off. Otherwise TEST_NOCAPTURE decides through
  // switched_on, so an unset variable keeps capture on.
  if (given.given("nocapture") || given.given("no-capture")) {
    options.no_capture = true;
  } else {
    options.no_capture = switched_on(environment.setting("TEST_NOCAPTURE"));
  }

  if (auto threads = given.value("test-threads")) {
    // The limit is size_t's maximum, so the value survives the cast into test_threads. Zero parses
    // fine and is refused below with its own message.
    auto number = number_or_message(
        *threads, argument_message("argument for --test-threads must be a number > 0"),
        std::numeric_limits<std::size_t>::max());
    if (auto* message = std::get_if<std::string>(&number)) return OptionError{*message};
    if (std::get<std::uint64_t>(number) == 0) {
      return OptionError{"argument for --test-threads must not be 0"};
    }
    options.test_threads = static_cast<std::size_t>(std::get<std::uint64_t>(number));
  }

  // Matching is exact and case-sensitive, so "Always" is an error that quotes the given text.
  // Without --color, color keeps the RunOptions default.
  if (auto color = given.value("color")) {
    if (*color == "auto") {
      options.color = ColorMode::automatic;
    } else if (*color == "always") {
      options.color = ColorMode::always;
    } else if (*color == "never") {
      options.color = ColorMode::never;
    } else {
      return OptionError{"argument for --color must be auto, always, or never (was " + *color +
                         ")"};
    }
  }

  // Without -Z only pretty and terse pass; json and junit give not_allowed naming the format.
  // Unknown values get the full-list message even without -Z.
  if (auto format = given.value("format")) {
    if (*format == "pretty") {
      options.format = ReportFormat::pretty;
    } else if (*format == "terse") {
      options.format = ReportFormat::terse;
    } else if (*format == "json" || *format == "junit") {
      if (!allowed) return not_allowed("format", *format);
      options.format = *format == "json" ? ReportFormat::json : ReportFormat::junit;
    } else {
      return OptionError{"argument for --format must be pretty, terse, json or junit (was " +
                         *format + ")"};
    }
  } else {
    // -q matters only when --format is absent, so "--format=pretty -q" stays pretty.
    options.format = given.given("quiet") ? ReportFormat::terse : ReportFormat::pretty;
  }

  options.show_output = given.given("show-output");
  return std::nullopt;
}

}  // namespace

// Each call returns the same constant table, used both for reading arguments and for the help
// text.
OptionTable runner_option_table() {
  return kOptionTable;
}

std::string runner_help_text(std::string_view program) {
  // Drops the last row, nocapture, so the help lists 23 rows while --nocapture is still accepted
  // when reading.
  OptionTable shown = runner_option_table().first(kOptionTable.size() - 1);
  std::string text =
      format_help(shown, "Usage: " + std::string(program) + " [OPTIONS] [FILTERS...]");
  // format_help already ends with a newline, so these two add a blank line before the closing
  // text.
  text += "\n\n";
  text += kClosingText;
  return text;
}

Interpretation interpret_command_line(const std::vector<std::string>& args,
                                      const Environment& environment) {
  // A reading error is passed on with the reader's message unchanged, before help is looked at;
  // "-h --bogus" reports the unknown option.
  auto read = read_options(runner_option_table(), args);
  if (auto* error = std::get_if<ReadError>(&read)) return OptionError{error->message};
  const OptionMatches& given = std::get<OptionMatches>(read);

  // Help is decided before -Z and every group, so "-h --test-threads=0" still prints help. An
  // empty argument list uses "..." as the program name.
  if (given.given("help")) return HelpRequested{runner_help_text(args.empty() ? "..." : args[0])};

  // The groups are read in this order; the first one that fails decides the answer.
  auto unstable = read_unstable(given, environment);
  if (auto* error = std::get_if<OptionError>(&unstable)) return *error;
  const bool allowed = std::get<bool>(unstable);

  // Groups write into a default-constructed RunOptions; any field a group does not touch keeps its
  // default.
  RunOptions options;
  if (auto error = read_experimental_flags(given, allowed, environment, options)) return *error;
  if (auto stop = read_ordering(given, allowed, environment, options)) {
    // The stop holds either an OptionError or a SettingStop; visit returns whichever it holds as
    // the matching Interpretation alternative.
    return std::visit([](auto& reason) -> Interpretation { return reason; }, *stop);
  }
  if (auto error = read_selection(given, options)) return *error;
  if (auto error = read_output(given, allowed, environment, options)) return *error;
  // Set after every group, so no option or setting can turn it on.
  options.run_in_child_processes = false;
  return options;
}

RUNNER_END_NAMESPACE
