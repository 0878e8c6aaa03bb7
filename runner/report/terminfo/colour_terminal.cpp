/*
 * Turns a terminfo description into colour output. The colour count is worked out once at
 * construction. set_foreground and reset_attributes each pick a string capability and expand it
 * through write_expanded, which turns expansion errors into IoErrors. open_colour_terminal looks
 * up and reads the description named by TERM, falls back to a built-in description when the
 * environment reports mintty, and otherwise returns nullptr.
 */
#include "report/terminfo/colour_terminal.h"

#include "report/console_output.h"
#include "report/terminfo/capability_expansion.h"
#include "report/terminfo/terminfo_lookup.h"
#include "report/terminfo/terminfo_reader.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Both setaf and setab are required even though only setaf is used here. A missing "colors" number
// also gives 0, which makes set_foreground refuse every colour.
std::uint32_t colour_count_of(const TerminalDescription& description) {
  if (!description.strings.contains("setaf") || !description.strings.contains("setab")) return 0;
  auto colors = description.numbers.find("colors");
  return colors == description.numbers.end() ? 0 : colors->second;
}

}  // namespace

ColourTerminal::ColourTerminal(TerminalDescription description)
    : description_(std::move(description)), colour_count_(colour_count_of(description_)) {}

IoValue<bool> ColourTerminal::set_foreground(ByteSink& out, unsigned colour) {
  // Bright colours fall back to their plain variant on terminals with fewer colours.
  if (colour >= 8 && colour <= 15 && colour >= colour_count_) colour -= 8;
  // With 8 colours, 12 has just become 4 and passes, while 20 stays 20 and is refused.
  if (colour >= colour_count_) return false;
  auto setaf = description_.strings.find("setaf");
  if (setaf == description_.strings.end()) return false;
  const std::int32_t parameter[] = {static_cast<std::int32_t>(colour)};
  return write_expanded(out, setaf->second, parameter);
}

IoValue<bool> ColourTerminal::reset_attributes(ByteSink& out) {
  // The first capability present wins, and sgr is expanded with every parameter at 0.
  for (const char* name : {"sgr0", "sgr", "op"}) {
    auto found = description_.strings.find(name);
    if (found != description_.strings.end()) return write_expanded(out, found->second, {});
  }
  return false;
}

IoValue<bool> ColourTerminal::write_expanded(ByteSink& out, const std::string& capability,
                                             std::span<const std::int32_t> parameters) {
  Expansion expansion = expand_capability(capability, parameters);
  // A malformed capability is reported as an invalid_data error rather than as false, and nothing
  // is written.
  if (!expansion.ok()) return IoError::custom("invalid_data", *expansion.error);
  RUNNER_TRY(out.write(expansion.bytes));
  return true;
}

TerminalDescription mintty_description() {
  TerminalDescription description;
  description.names = {"cygwin"};
  description.numbers = {{"colors", 8}};
  description.strings = {{"sgr0", "\x1b[0m"},
                         {"bold", "\x1b[1m"},
                         {"setaf", "\x1b[3%p1%dm"},
                         {"setab", "\x1b[4%p1%dm"}};
  return description;
}

std::unique_ptr<ColourTerminal> open_colour_terminal(const TerminalEnvironment& environment) {
  if (!environment.term) return nullptr;
  // A description that is found but cannot be read falls through to the mintty check.
  if (auto path = find_terminal_description(*environment.term, environment.search)) {
    auto description = read_terminal_description(*path);
    if (description) return std::make_unique<ColourTerminal>(std::move(description.value()));
  }
  if (environment.msyscon == "mintty.exe") {
    return std::make_unique<ColourTerminal>(mintty_description());
  }
  return nullptr;
}

std::unique_ptr<Terminal> open_colour_terminal() {
  return open_colour_terminal(TerminalEnvironment::from_process());
}

RUNNER_END_NAMESPACE
