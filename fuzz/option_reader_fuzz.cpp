// Feeds arbitrary argument lists and environment values through the option reader, the help
// layout and the command-line interpretation, and checks what must hold for every input.
//
// Input: one byte saying which settings are present, then pieces separated by NUL bytes: the
// values of TEST_NOCAPTURE, TEST_SHUFFLE and TEST_SHUFFLE_SEED, then the arguments (the first
// one is the program path). The time-limit reader is a stand-in, so nothing here can panic.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_interpretation.h"
#include "cli/option_reader.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool is_reader_message(std::string_view m) {
  return starts_with(m, "Unrecognized option: '") ||
         (starts_with(m, "Option '") &&
          (m.ends_with("' does not take an argument") || m.ends_with("' given more than once"))) ||
         (starts_with(m, "Argument to option '") && m.ends_with("' missing"));
}

bool is_interpretation_message(std::string_view m) {
  static const char* const kPrefixes[] = {
      "the option `Z` is only accepted on an experimental build",
      "Unrecognized option to `Z`",
      "The \"",
      "argument for --shuffle-seed must be a number (error: ",
      "the options --include-ignored and --ignored are mutually exclusive",
      "argument for --test-threads must be a number > 0 (error: ",
      "argument for --test-threads must not be 0",
      "argument for --color must be auto, always, or never (was ",
      "argument for --format must be pretty, terse, json or junit (was ",
  };
  for (const char* prefix : kPrefixes) {
    if (starts_with(m, prefix)) return true;
  }
  return false;
}

// Every wrapped line is non-empty, has no white space at either end, and fits the width unless
// it is a single word.
void check_wrapping(std::string_view text) {
  for (const std::string& line : runner::wrap_help(text, 54)) {
    require(!line.empty());
    require(line.front() != ' ' && line.back() != ' ' && line.find('\n') == std::string::npos);
    require(line.size() <= 54 || line.find(' ') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  unsigned present = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<std::string> pieces;
  while (true) {
    std::size_t nul = rest.find('\0');
    pieces.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  const char* const kSettings[] = {"TEST_NOCAPTURE", "TEST_SHUFFLE", "TEST_SHUFFLE_SEED"};
  std::map<std::string, std::string, std::less<>> env;
  if (present & 1) env["TEST_ALLOW_UNSTABLE"] = "";
  std::size_t next = 0;
  for (int i = 0; i < 3 && next < pieces.size(); ++i, ++next) {
    if (present & (2u << i)) env[kSettings[i]] = pieces[next];
  }
  std::vector<std::string> args(pieces.begin() + static_cast<std::ptrdiff_t>(next), pieces.end());

  check_wrapping(pieces.front());

  auto read = runner::read_options(runner::runner_option_table(), args);
  if (auto* error = std::get_if<runner::ReadError>(&read))
    require(is_reader_message(error->message));

  runner::Environment environment{[&](const char* name) -> std::optional<std::string> {
                                    auto it = env.find(name);
                                    if (it == env.end()) return std::nullopt;
                                    return it->second;
                                  },
                                  [](bool enforce) {
                                    runner::TimeLimits limits;
                                    limits.enforce = enforce;
                                    return limits;
                                  }};
  runner::Interpretation result = runner::interpret_command_line(args, environment);

  // Reading errors pass through unchanged; interpretation never overrides them.
  if (auto* error = std::get_if<runner::ReadError>(&read)) {
    require(std::holds_alternative<runner::OptionError>(result) &&
            std::get<runner::OptionError>(result).message == error->message);
    return 0;
  }
  const auto& matches = std::get<runner::OptionMatches>(read);
  if (auto* help = std::get_if<runner::HelpRequested>(&result)) {
    require(matches.given("help"));
    require(help->text == runner::runner_help_text(args.empty() ? "..." : args[0]));
  } else if (auto* error = std::get_if<runner::OptionError>(&result)) {
    require(is_interpretation_message(error->message));
  } else if (auto* stop = std::get_if<runner::SettingStop>(&result)) {
    require(starts_with(stop->message, "TEST_SHUFFLE_SEED is `"));
  } else {
    const auto& options = std::get<runner::RunOptions>(result);
    require(options.include_tests || options.include_benchmarks);
    require(!options.test_threads || *options.test_threads > 0);
    require(options.filters == matches.free_arguments());
    require(options.skip == matches.values("skip"));
    bool allowed = matches.given("Z");
    require(allowed || (options.format != runner::ReportFormat::json &&
                        options.format != runner::ReportFormat::junit && !options.shuffle &&
                        !options.shuffle_seed && !options.time_limits && !options.fail_fast));
  }
  return 0;
}
