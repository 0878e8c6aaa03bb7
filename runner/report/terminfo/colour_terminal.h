#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "report/terminal.h"
#include "report/terminfo/terminal_description.h"
#include "report/terminfo/terminal_environment.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// The terminal form of the console output: colour sequences from the terminal's description.
class ColourTerminal final : public Terminal {
 public:
  explicit ColourTerminal(TerminalDescription description);

  IoValue<bool> set_foreground(ByteSink& out, unsigned colour) override;
  IoValue<bool> reset_attributes(ByteSink& out) override;

  const TerminalDescription& description() const { return description_; }
  // How many colours may be requested; 0 unless the description can set both colours.
  std::uint32_t colour_count() const { return colour_count_; }

 private:
  IoValue<bool> write_expanded(ByteSink& out, const std::string& capability,
                               std::span<const std::int32_t> parameters);

  TerminalDescription description_;
  std::uint32_t colour_count_;
};

// The description used on a mintty console when TERM names no readable description.
TerminalDescription mintty_description();

// Opens the description of TERM from the terminfo database; nullptr when that is not possible.
std::unique_ptr<Terminal> open_colour_terminal();
std::unique_ptr<ColourTerminal> open_colour_terminal(const TerminalEnvironment& environment);

RUNNER_END_NAMESPACE
