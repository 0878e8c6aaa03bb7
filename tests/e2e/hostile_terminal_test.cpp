// Terminal names and descriptions from an untrusted environment: a TERM that is a path, a
// description that is a pipe or a device, a description whose colour strings expand without end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/process.h"
#include "support/tic.h"

namespace {

using test_support::StdoutMode;
using test_support::TempDir;

const char* kColourful =
    "colourful|a colour test terminal,\n"
    "\tcolors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, sgr0=\\E(B\\E[m,\n";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Copies the compiled colourful description to `path`, creating its directories.
void place_copy(const std::string& description, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::copy_file(description, path,
                             std::filesystem::copy_options::overwrite_existing);
}

// Every path-like TERM finds nothing, although a usable description waits wherever the name
// would lead if it were taken as a path; a FIFO or a terminal device is never read (reading
// either would wait for ever).
TEST(HostileTerminal, NamesThatArePathsAndFilesThatAreNotFilesGivePlainOutput) {
  TempDir dir;
  const std::string db = dir.file("db");
  const std::string colourful = test_support::compile_terminfo(db, "colourful", kColourful);
  // Bait beside and inside the database, where "../x", "a/b" and an absolute name would lead
  // through the first-letter or the hexadecimal subdirectory.
  place_copy(colourful, dir.file("x"));
  place_copy(colourful, db + "/x");
  place_copy(colourful, db + "/a/a/b");
  place_copy(colourful, db + "/61/a/b");
  place_copy(colourful, db + dir.path() + "/x");
  std::filesystem::create_directories(db + "/f");
  ASSERT_EQ(mkfifo((db + "/f/fifo").c_str(), 0600), 0);
  // The child's own standard output, a pseudo-terminal: reading it waits for typed input.
  std::filesystem::create_directories(db + "/t");
  std::filesystem::create_symlink("/dev/stdout", db + "/t/terminal-device");

  struct Case {
    std::string term;
    bool coloured;
  };
  const Case cases[] = {
      {"colourful", true},  // the bait is usable: reading any copy would show colour
      {"../x", false},
      {"a/b", false},
      {"..", false},
      {".", false},
      {dir.file("x"), false},
      {"fifo", false},
      {"terminal-device", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("TERM=" + c.term);
    auto r = test_support::run(test_support::fixture("minimal"),
                               {.args = {"--color", "always", "--test-threads", "1"},
                                .env = {{"TERM", c.term}, {"TERMINFO", db}},
                                .stdout_mode = StdoutMode::pty,
                                .timeout_seconds = 20});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "test result: ")) << r.out;
    EXPECT_EQ(contains(r.out, "\x1b[32mok"), c.coloured) << r.out;
    if (!c.coloured) {
      EXPECT_FALSE(contains(r.out, "\x1b")) << r.out;
    }
  }
}

// 2.5 KB of description that would write 16 MB for every coloured word: the expansion error of
// any malformed capability, and a report that stays small.
TEST(HostileTerminal, AnAmplifyingDescriptionIsAnExpansionError) {
  TempDir dir;
  std::string setaf;
  for (int i = 0; i < 250; ++i) setaf += "%p1%65535d";
  test_support::compile_terminfo(dir.path(), "amplifier",
                                 "amplifier|a terminal whose colours never end,\n"
                                 "\tcolors#8, setaf=" +
                                     setaf + ", setab=\\E[4%p1%dm, sgr0=\\E[m,\n");
  auto r = test_support::run(test_support::fixture("minimal"),
                             {.args = {"--color", "always", "--test-threads", "1"},
                              .env = {{"TERM", "amplifier"}, {"TERMINFO", dir.path()}}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err,
            "error: io error when running tests: invalid_data: \"expanded capability too long\"\n");
  EXPECT_LT(r.out.size(), 1000u) << r.out.size();
  EXPECT_TRUE(contains(r.out, "test adds_numbers ... ")) << r.out;
}

}  // namespace
