// Colour of the console report on a real pseudo-terminal, through compiled terminal descriptions
// made by the system's `tic`.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"
#include "support/tic.h"

namespace {

using test_support::StdoutMode;

// "ok" as the colourful description draws it: the setaf sequence for the colour, then that
// description's two-part sgr0.
const std::string kGreenOk = "\x1b[32mok\x1b(B\x1b[m";
// "FAILED" in the same form with the other colour.
const std::string kRedFailed = "\x1b[31mFAILED\x1b(B\x1b[m";

// Builds a private terminal database in a temporary directory before each test, then runs the
// colour_cases fixture against it.
class ColourRun : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.file("db");
    // "colourful" has setaf, setab and a two-part sgr0, which is what kGreenOk and kRedFailed end
    // with.
    test_support::compile_terminfo(db_, "colourful",
                                   "colourful|a colour test terminal,\n"
                                   "\tcolors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n"
                                   "\tsgr0=\\E(B\\E[m,\n");
    // "foreground-only" lacks setab, and its sgr0 is the short one. The cases expect no colour
    // from it, only that reset after each word.
    test_support::compile_terminfo(db_, "foreground-only",
                                   "foreground-only|a terminal without background colours,\n"
                                   "\tcolors#8, setaf=\\E[3%p1%dm, sgr0=\\E[m,\n");
    // A description under "b" for TERM=broken whose content is not a valid compiled description,
    // so lookup finds a file it cannot read.
    std::filesystem::create_directories(db_ + "/b");
    test_support::write_file(db_ + "/b/broken", "\x1a\x01garbage");
  }

  // Every run is of colour_cases, with standard output attached as the given mode says: a
  // pseudo-terminal, a pipe or a full device.
  test_support::RunResult run(std::vector<std::string> args, std::map<std::string, std::string> env,
                              StdoutMode mode) {
    return test_support::run(test_support::fixture("colour_cases"),
                             {.args = std::move(args), .env = std::move(env), .stdout_mode = mode});
  }

  // Holds the database directory and also serves as the home directory in one case.
  test_support::TempDir dir_;
  std::string db_;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ColourRun, ColoursFollowTheModeTheTerminalAndItsDescription) {
  // The environment that finds "colourful" through TERMINFO alone.
  const std::map<std::string, std::string> colourful = {{"TERM", "colourful"}, {"TERMINFO", db_}};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    StdoutMode mode;
    std::string ok;      // how "ok" must appear
    std::string failed;  // how "FAILED" must appear
  };
  // Colour appears on a terminal under auto or the default, and anywhere under always. The
  // description can be found through TERMINFO, through TERMINFO_DIRS after a missing directory, or
  // through the home directory.
  const Case cases[] = {
      {"auto on a terminal", {"--color", "auto"}, colourful, StdoutMode::pty, kGreenOk, kRedFailed},
      {"default is auto", {}, colourful, StdoutMode::pty, kGreenOk, kRedFailed},
      {"always on a terminal",
       {"--color", "always"},
       colourful,
       StdoutMode::pty,
       kGreenOk,
       kRedFailed},
      {"always into a pipe",
       {"--color", "always"},
       colourful,
       StdoutMode::pipe,
       kGreenOk,
       kRedFailed},
      {"found through TERMINFO_DIRS",
       {"--color", "always"},
       {{"TERM", "colourful"}, {"TERMINFO_DIRS", "/nonexistent:" + db_}},
       StdoutMode::pty,
       kGreenOk,
       kRedFailed},
      {"found in the home directory",
       {"--color", "always"},
       {{"TERM", "colourful"}, {"HOME", dir_.path()}},
       StdoutMode::pty,
       kGreenOk,
       kRedFailed},
      {"mintty fallback",
       {"--color", "always"},
       {{"TERM", "unknown-terminal"}, {"TERMINFO", db_}, {"MSYSCON", "mintty.exe"}},
       StdoutMode::pty,
       "\x1b[32mok\x1b[0m",
       "\x1b[31mFAILED\x1b[0m"},
      {"no setab: the reset alone",
       {"--color", "always"},
       {{"TERM", "foreground-only"}, {"TERMINFO", db_}},
       StdoutMode::pty,
       "ok\x1b[m",
       "FAILED\x1b[m"},
  };
  // Copies the compiled "colourful" subdirectory into $HOME/.terminfo for the home-directory case.
  // This has to follow SetUp, which builds db_.
  std::filesystem::create_directories(dir_.path() + "/.terminfo");
  std::filesystem::copy(db_ + "/c", dir_.path() + "/.terminfo/c",
                        std::filesystem::copy_options::recursive);
  for (const auto& c : cases) {
    auto r = run(c.args, c.env, c.mode);
    // The fixture has a failing check in every case, so the status is 101 whatever the colour.
    EXPECT_EQ(r.exit_code, 101) << c.what;
    EXPECT_TRUE(contains(r.out, c.ok)) << c.what << ":\n" << r.out;
    EXPECT_TRUE(contains(r.out, c.failed)) << c.what << ":\n" << r.out;
    // When the expected word does not begin with an escape, no foreground colour sequence may
    // appear anywhere in the output.
    if (c.ok.front() != '\x1b') {
      EXPECT_FALSE(contains(r.out, "\x1b[3")) << c.what << ": no colour was expected";
    }
  }
}

TEST_F(ColourRun, NoColourSequenceWhenColourIsNotInUseOrCannotBeShown) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    StdoutMode mode;
  };
  // Colour is dropped under never, under auto into a pipe or without capture, and under always
  // when the terminal is unset, unknown or unreadable. MSYSCON without TERM does not bring colour
  // back.
  const Case cases[] = {
      {"never", {"--color", "never"}, {{"TERM", "colourful"}, {"TERMINFO", db_}}, StdoutMode::pty},
      {"auto into a pipe",
       {"--color", "auto"},
       {{"TERM", "colourful"}, {"TERMINFO", db_}},
       StdoutMode::pipe},
      {"auto without capture",
       {"--color", "auto", "--no-capture"},
       {{"TERM", "colourful"}, {"TERMINFO", db_}},
       StdoutMode::pty},
      {"TERM unset",
       {"--color", "always"},
       {{"TERMINFO", db_}, {"MSYSCON", "mintty.exe"}},
       StdoutMode::pty},
      {"unknown terminal",
       {"--color", "always"},
       {{"TERM", "unknown"}, {"TERMINFO", db_}},
       StdoutMode::pty},
      {"malformed description",
       {"--color", "always"},
       {{"TERM", "broken"}, {"TERMINFO", db_}},
       StdoutMode::pty},
  };
  for (const auto& c : cases) {
    auto r = run(c.args, c.env, c.mode);
    EXPECT_EQ(r.exit_code, 101) << c.what;
    EXPECT_TRUE(contains(r.out, "ok")) << c.what << ":\n" << r.out;
    EXPECT_TRUE(contains(r.out, "FAILED")) << c.what << ":\n" << r.out;
    // Not even a reset may be written: no escape byte at all reaches standard output.
    EXPECT_FALSE(contains(r.out, "\x1b")) << c.what << ":\n" << r.out;
    // Nothing is said about the terminal; only a check's own report may reach standard error.
    EXPECT_FALSE(contains(r.err, "terminal")) << c.what << ":\n" << r.err;
  }
}

}  // namespace
