/*
 * Tests ColourTerminal, which writes colour and reset sequences from a terminal description into a
 * ByteSink. It also tests open_colour_terminal, which picks a description from TERM, a terminfo
 * search path and an MSYSCON fallback. Hand-built descriptions from the description helper feed
 * the ColourTerminal tests, and the opening test compiles a small database into a temporary
 * directory. All results go into a MemorySink so the exact bytes can be compared.
 */
#include "report/terminfo/colour_terminal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "report/console_output.h"
#include "unit/report/memory_sink.h"
#include "support/process.h"
#include "support/tic.h"

namespace runner {
namespace {

using test_support::TempDir;

// Eight-colour ANSI forms: colour n becomes ESC[3nm or ESC[4nm.
const std::string kSetaf = "\x1b[3%p1%dm";
const std::string kSetab = "\x1b[4%p1%dm";

TerminalDescription description(std::map<std::string, std::uint32_t> numbers,
                                std::map<std::string, std::string> strings) {
  TerminalDescription d;
  d.names = {"test"};
  d.numbers = std::move(numbers);
  d.strings = std::move(strings);
  return d;
}

TEST(ColourTerminal, ColourCountNeedsBothColourStrings) {
  struct Case {
    const char* what;
    TerminalDescription description;
    std::uint32_t count;
  };
  // A colour count is reported only when colors is present together with both setaf and setab.
  // Presence is enough, so empty strings still report 256.
  const Case cases[] = {
      {"both", description({{"colors", 8}}, {{"setaf", kSetaf}, {"setab", kSetab}}), 8},
      {"no setab", description({{"colors", 8}}, {{"setaf", kSetaf}}), 0},
      {"no setaf", description({{"colors", 8}}, {{"setab", kSetab}}), 0},
      {"no colors", description({}, {{"setaf", kSetaf}, {"setab", kSetab}}), 0},
      {"empty strings count", description({{"colors", 256}}, {{"setaf", ""}, {"setab", ""}}), 256},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColourTerminal(c.description).colour_count(), c.count) << c.what;
  }
}

TEST(ColourTerminal, SetForegroundWritesOnlyColoursTheTerminalHas) {
  auto eight =
      description({{"colors", 8}}, {{"setaf", kSetaf}, {"setab", kSetab}, {"sgr0", "\x1b[0m"}});
  auto sixteen = description({{"colors", 16}}, {{"setaf", "<%p1%d>"}, {"setab", kSetab}});
  auto no_setab = description({{"colors", 8}}, {{"setaf", kSetaf}, {"sgr0", "\x1b[0m"}});
  struct Case {
    const char* what;
    const TerminalDescription& description;
    unsigned colour;
    bool written;
    std::string bytes;
  };
  // On an 8-colour terminal the bright colours 8 to 15 fall back to n − 8, so 9 writes ESC[31m and
  // 15 writes ESC[37m; with 16 colours, 9 goes to setaf unchanged. Colours at or past the palette
  // size, and a terminal without setab, write nothing and report false.
  const Case cases[] = {
      {"red", eight, 1, true, "\x1b[31m"},
      {"green", eight, 2, true, "\x1b[32m"},
      {"bright red on 8 colours", eight, 9, true, "\x1b[31m"},
      {"bright white on 8 colours", eight, 15, true, "\x1b[37m"},
      {"bright red on 16 colours", sixteen, 9, true, "<9>"},
      {"beyond the palette", eight, 16, false, ""},
      {"beyond 16 colours", sixteen, 16, false, ""},
      {"without setab", no_setab, 1, false, ""},
  };
  for (const auto& c : cases) {
    ColourTerminal terminal(c.description);
    MemorySink sink;
    // The value says whether anything was written; a skipped colour is not an error.
    auto result = terminal.set_foreground(sink, c.colour);
    ASSERT_TRUE(result.ok()) << c.what;
    EXPECT_EQ(result.value(), c.written) << c.what;
    EXPECT_EQ(sink.bytes(), c.bytes) << c.what;
  }
}

TEST(ColourTerminal, ResetTakesTheFirstOfSgr0SgrAndOp) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> strings;
    bool written;
    std::string bytes;
  };
  // The first capability present wins, even when it is empty. sgr is expanded with every parameter
  // 0, so its example skips the ;7 branch and prints B0.
  const Case cases[] = {
      {"sgr0", {{"sgr0", "A"}, {"sgr", "B"}, {"op", "C"}}, true, "A"},
      {"sgr", {{"sgr", "%?%p1%t;7%;B%p9%d"}, {"op", "C"}}, true, "B0"},
      {"op", {{"op", "C"}}, true, "C"},
      {"empty sgr0", {{"sgr0", ""}, {"op", "C"}}, true, ""},
      {"none", {{"setaf", kSetaf}}, false, ""},
  };
  for (const auto& c : cases) {
    // Colour count 0 (no setab): the reset is written all the same.
    ColourTerminal terminal(description({}, c.strings));
    MemorySink sink;
    auto result = terminal.reset_attributes(sink);
    ASSERT_TRUE(result.ok()) << c.what;
    EXPECT_EQ(result.value(), c.written) << c.what;
    EXPECT_EQ(sink.bytes(), c.bytes) << c.what;
  }
}

TEST(ColourTerminal, ExpansionErrorsBecomeInvalidDataErrors) {
  // setaf uses %s on a number and sgr0 uses an unknown option, so both expansions fail. The
  // message is kept, the kind becomes invalid_data, and nothing reaches the sink.
  ColourTerminal terminal(
      description({{"colors", 8}}, {{"setaf", "%p1%s"}, {"setab", kSetab}, {"sgr0", "%z"}}));
  MemorySink sink;
  auto set = terminal.set_foreground(sink, 1);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().kind(), "invalid_data");
  EXPECT_EQ(set.error().message(), "non-number on stack with %s");
  auto reset = terminal.reset_attributes(sink);
  ASSERT_FALSE(reset.ok());
  EXPECT_EQ(reset.error().kind(), "invalid_data");
  EXPECT_EQ(reset.error().message(), "unrecognized format option z");
  EXPECT_EQ(sink.bytes(), "");
}

TEST(ColourTerminal, WriteErrorsAreReturnedUnchanged) {
  // Fails every write with EPIPE.
  class FailingSink final : public ByteSink {
   public:
    IoResult write(std::string_view) override { return IoError::os(EPIPE); }
    IoResult flush() override { return {}; }
  } sink;
  // The built-in mintty description supplies working setaf and sgr0, so only the sink can fail.
  ColourTerminal terminal(mintty_description());
  auto set = terminal.set_foreground(sink, 1);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().code(), EPIPE);
  auto reset = terminal.reset_attributes(sink);
  ASSERT_FALSE(reset.ok());
  EXPECT_EQ(reset.error().code(), EPIPE);
}

TEST(OpenColourTerminal, FollowsTermTheDatabaseAndTheMinttyFallback) {
  TempDir tmp;
  const std::string db = tmp.file("db");
  // Builds a database holding one 8-colour entry, then puts a non-compiled file under b, the
  // directory searched for names starting with b, to give a malformed entry.
  test_support::compile_terminfo(
      db, "colourful",
      "colourful|a test terminal,\n"
      "\tcolors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, sgr0=\\E(B\\E[m,\n");
  std::filesystem::create_directories(db + "/b");
  test_support::write_file(db + "/b/broken", "not a compiled description");

  // Every environment searches only the temporary database.
  auto environment = [&](std::optional<std::string> term, std::optional<std::string> msyscon) {
    TerminalEnvironment e;
    e.term = std::move(term);
    e.msyscon = std::move(msyscon);
    e.search.terminfo_dirs = db;
    return e;
  };
  struct Case {
    const char* what;
    TerminalEnvironment environment;
    std::optional<std::string> name;  // nothing when no terminal is opened
  };
  // A description that is found is used as is. MSYSCON matters only when TERM names a missing or
  // malformed entry, and it must equal mintty.exe exactly to give the built-in description named
  // cygwin. No TERM or an empty TERM opens nothing, even on mintty.
  const Case cases[] = {
      {"found", environment("colourful", std::nullopt), "colourful"},
      {"found, MSYSCON ignored", environment("colourful", "mintty.exe"), "colourful"},
      {"no TERM", environment(std::nullopt, "mintty.exe"), std::nullopt},
      {"empty TERM", environment("", std::nullopt), std::nullopt},
      {"unknown", environment("unknown", std::nullopt), std::nullopt},
      {"unknown on mintty", environment("unknown", "mintty.exe"), "cygwin"},
      {"MSYSCON not exact", environment("unknown", "mintty.exe "), std::nullopt},
      {"malformed", environment("broken", std::nullopt), std::nullopt},
      {"malformed on mintty", environment("broken", "mintty.exe"), "cygwin"},
  };
  for (const auto& c : cases) {
    auto terminal = open_colour_terminal(c.environment);
    if (!c.name) {
      EXPECT_EQ(terminal, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(terminal, nullptr) << c.what;
    // Both the compiled entry and the built-in one report 8 colours.
    EXPECT_EQ(terminal->description().names.front(), *c.name) << c.what;
    EXPECT_EQ(terminal->colour_count(), 8u) << c.what;
  }

  // The built-in description: red is its setaf with 1, the reset its sgr0.
  auto mintty = open_colour_terminal(environment("unknown", "mintty.exe"));
  // Red is colour 1, and the reset is written straight after it, so the two sequences appear back
  // to back.
  ASSERT_NE(mintty, nullptr);
  MemorySink sink;
  ASSERT_TRUE(mintty->set_foreground(sink, 1).ok());
  ASSERT_TRUE(mintty->reset_attributes(sink).ok());
  EXPECT_EQ(sink.bytes(), "\x1b[31m\x1b[0m");

  auto colourful = open_colour_terminal(environment("colourful", std::nullopt));
  ASSERT_NE(colourful, nullptr);
  MemorySink colourful_sink;
  // The no-op deleter lets the shared pointer refer to the stack sink without freeing it.
  ConsoleOutput console(std::shared_ptr<ByteSink>(&colourful_sink, [](ByteSink*) {}),
                        std::move(colourful), true);
  ASSERT_TRUE(console.write_coloured("ok", Colour::green).ok());
  // Green is colour 2 through setaf, followed by the compiled sgr0, with each \E turned into an
  // ESC byte.
  EXPECT_EQ(colourful_sink.bytes(), "\x1b[32mok\x1b(B\x1b[m");
}

}  // namespace
}  // namespace runner
