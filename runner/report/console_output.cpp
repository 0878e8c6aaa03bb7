/*
 * Sends report bytes to a ByteSink, which is standard output unless another sink is given, and
 * adds colour through an optional Terminal that writes its control sequences into that same sink,
 * so text and colour changes stay in order. ConsoleOutput forwards plain writes and flushes to the
 * sink. write_coloured wraps a word in a colour change and a reset only when colour is in use and
 * a terminal exists. colour_in_use decides from the run options, and open_console_output opens the
 * terminal description only when that answer is yes.
 */
#include "report/console_output.h"

#include <unistd.h>

#include "core/fd_output.h"
#include "report/terminfo/colour_terminal.h"

RUNNER_BEGIN_NAMESPACE

IoResult StdoutSink::write(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

// Nothing is buffered on our side: every write has already reached the descriptor.
IoResult StdoutSink::flush() { return {}; }

ConsoleOutput::ConsoleOutput(std::shared_ptr<ByteSink> sink, std::unique_ptr<Terminal> terminal,
                             bool colour_in_use)
    : sink_(std::move(sink)), terminal_(std::move(terminal)), colour_in_use_(colour_in_use) {}

IoResult ConsoleOutput::write(std::string_view bytes) { return sink_->write(bytes); }

IoResult ConsoleOutput::flush() { return sink_->flush(); }

IoResult ConsoleOutput::write_flushed(std::string_view bytes) {
  RUNNER_TRY(sink_->write(bytes));
  return sink_->flush();
}

IoValue<bool> ConsoleOutput::set_foreground(unsigned colour) {
  // Without a terminal nothing is emitted, and false reports that no colour was set.
  if (!terminal_) return false;
  return terminal_->set_foreground(*sink_, colour);
}

IoValue<bool> ConsoleOutput::reset_attributes() {
  if (!terminal_) return false;
  return terminal_->reset_attributes(*sink_);
}

IoResult ConsoleOutput::write_coloured(std::string_view word, unsigned colour) {
  // Needs both the option and an opened terminal, since open_colour_terminal may give no terminal
  // even when colour was asked for.
  if (colour_in_use_ && terminal_) {
    RUNNER_TRY(set_foreground(colour));
    RUNNER_TRY(sink_->write(word));
    RUNNER_TRY(reset_attributes());
    return sink_->flush();
  }
  // The plain path writes the word with the same flush as the coloured one.
  return write_flushed(word);
}

ConsoleOutput open_console_output(bool colour_in_use, std::shared_ptr<ByteSink> sink) {
  // A null sink falls back to standard output.
  if (!sink) sink = std::make_shared<StdoutSink>();
  return ConsoleOutput(std::move(sink), colour_in_use ? open_colour_terminal() : nullptr,
                       colour_in_use);
}

bool colour_in_use(const RunOptions& options) {
  switch (options.color) {
    case ColorMode::always:
      return true;
    case ColorMode::never:
      return false;
    case ColorMode::automatic:
      // Automatic colour needs capture on and isatty returning exactly 1, which it does only for a
      // terminal.
      return !options.no_capture && isatty(STDOUT_FILENO) == 1;
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

RUNNER_END_NAMESPACE
