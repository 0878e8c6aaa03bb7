/*
 * Tests how terminal descriptions are located. terminfo_search_directories turns a
 * TerminfoSearchEnvironment into an ordered list of directories. find_terminal_description walks
 * that list and, within each directory, tries the first-letter subdirectory before the hexadecimal
 * one. is_terminal_name decides which names may be looked up at all. The lookup tests plant empty
 * files in a TempDir with place and name those directories through the environment fields, so each
 * expected result is a path the test created.
 */
#include "report/terminfo/terminfo_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"

namespace runner {
namespace {

using test_support::TempDir;

// Creates an (empty) file at dir/sub/name and returns its path.
std::string place(const std::string& dir, const std::string& sub, const std::string& name) {
  // create_directories also makes missing parents. When sub is empty the result is dir + "//" +
  // name, the doubled-slash form that several path-like cases below aim at.
  std::filesystem::create_directories(dir + "/" + sub);
  std::string path = dir + "/" + sub + "/" + name;
  test_support::write_file(path, "");
  return path;
}

TEST(TerminfoLookup, SearchDirectoriesFollowTheEnvironment) {
  const std::vector<std::string> defaults = {"/etc/terminfo", "/lib/terminfo",
                                             "/usr/share/terminfo", "/boot/system/data/terminfo"};
  // Builds the list expected when only home is set: home/.terminfo ahead of the four defaults,
  // e.g. "/h" gives "/h/.terminfo", then "/etc/terminfo" and the rest.
  auto with_home = [&](std::string home) {
    std::vector<std::string> dirs = {home + "/.terminfo"};
    dirs.insert(dirs.end(), defaults.begin(), defaults.end());
    return dirs;
  };
  struct Case {
    const char* what;
    TerminfoSearchEnvironment environment;
    std::vector<std::string> expected;
  };
  // The cases fix the order: TERMINFO first, then either the pieces of TERMINFO_DIRS or home
  // followed by the defaults. A TERMINFO_DIRS that is set, even empty, drops home and the
  // defaults. An empty piece, or an empty whole, stands for /usr/share/terminfo, so ":/a::" gives
  // one before /a and two after it. An empty home is skipped rather than yielding "/.terminfo".
  const Case cases[] = {
      {"nothing set", {}, defaults},
      {"home", {.home = "/h"}, with_home("/h")},
      {"empty home", {.home = ""}, defaults},
      {"TERMINFO first",
       {.terminfo = "/ti", .home = "/h"},
       [&] {
         auto dirs = with_home("/h");
         dirs.insert(dirs.begin(), "/ti");
         return dirs;
       }()},
      {"TERMINFO_DIRS replaces home and defaults",
       {.terminfo_dirs = "/a:/b", .home = "/h"},
       {"/a", "/b"}},
      {"TERMINFO_DIRS empty", {.terminfo_dirs = ""}, {"/usr/share/terminfo"}},
      {"TERMINFO_DIRS empty pieces",
       {.terminfo = "/ti", .terminfo_dirs = ":/a::"},
       {"/ti", "/usr/share/terminfo", "/a", "/usr/share/terminfo", "/usr/share/terminfo"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminfo_search_directories(c.environment), c.expected) << c.what;
  }
}

TEST(TerminfoLookup, FindsTheFirstExistingPathInOrder) {
  TempDir tmp;
  const std::string first = tmp.file("first");
  const std::string second = tmp.file("second");
  const std::string home = tmp.file("home");

  // Within one directory the first-letter path wins over the hexadecimal one.
  std::string letter = place(second, "x", "xterm-test");
  place(second, "78", "xterm-test");
  // The missing directory comes first to show that a directory which does not exist is passed
  // over.
  TerminfoSearchEnvironment dirs_only{.terminfo_dirs = tmp.file("missing") + ":" + second};
  EXPECT_EQ(find_terminal_description("xterm-test", dirs_only), letter);

  // The hexadecimal path of an earlier directory wins over any path of a later one.
  std::string early_hex = place(first, "78", "xterm-test");
  // Both directories now hold a match, so the order of directories, not the form of the path,
  // decides which is returned.
  TerminfoSearchEnvironment both{.terminfo_dirs = first + ":" + second};
  EXPECT_EQ(find_terminal_description("xterm-test", both), early_hex);

  // TERMINFO comes before TERMINFO_DIRS.
  TerminfoSearchEnvironment terminfo_first{.terminfo = second, .terminfo_dirs = first};
  EXPECT_EQ(find_terminal_description("xterm-test", terminfo_first), letter);

  // The home directory is searched only without TERMINFO_DIRS.
  std::string in_home = place(home + "/.terminfo", "h", "home-only");
  // With only home set, the list begins with home/.terminfo, so the file under its "h" directory
  // is found.
  EXPECT_EQ(find_terminal_description("home-only", {.home = home}), in_home);
  EXPECT_EQ(find_terminal_description("home-only", {.terminfo_dirs = first, .home = home}),
            std::nullopt);

  // A name beyond ASCII: its first character's UTF-8 bytes, then its code point in hex.
  std::string accented = place(first, "e9", "\xc3\xa9tude");
  EXPECT_EQ(find_terminal_description("\xc3\xa9tude", {.terminfo = first}), accented);
  std::string accented_letter = place(first, "\xc3\xa9", "\xc3\xa9tude");
  EXPECT_EQ(find_terminal_description("\xc3\xa9tude", {.terminfo = first}), accented_letter);

  // An empty name yields nothing rather than a directory path; it is also one of the names
  // is_terminal_name refuses below.
  EXPECT_EQ(find_terminal_description("", {.terminfo = first}), std::nullopt);
  EXPECT_EQ(find_terminal_description("absent", both), std::nullopt);
}

TEST(TerminfoLookup, NamesThatArePathsFindNothing) {
  struct Case {
    std::string name;
    bool is_name;
  };
  // Refused names are empty, exactly "." or "..", or contain a slash or a NUL byte; the NUL case
  // is built with an explicit length 3 so the byte survives. Leading, inner and repeated dots and
  // a backslash stay acceptable.
  const Case cases[] = {
      {"xterm", true},       {"xterm-256color", true}, {".hidden", true}, {"...", true},
      {"a.b", true},         {"back\\slash", true},   {"", false},       {".", false},
      {"..", false},         {"../x", false},          {"a/b", false},    {"/abs/path", false},
      {"x/", false},         {"/", false},             {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_terminal_name(c.name), c.is_name) << c.name;

  // Files placed where each path-like name would lead are never found.
  TempDir tmp;
  const std::string db = tmp.file("db");
  place(tmp.path(), "", "x");            // db/./../x
  place(db, "", "x");                    // db/2e/../x
  place(db, "a/a", "b");                 // db/a/a/b
  place(db, "61/a", "b");                // db/61/a/b
  place(db + tmp.path(), "", "x");       // db + "/" + "/" + "/" + tmp/x
  const std::vector<std::string> path_like = {"../x", "a/b", tmp.file("x"), "..", "."};
  for (const std::string& name : path_like) {
    // Only db is searched, so any hit could come only from a planted file reached through the
    // name's own path parts.
    EXPECT_EQ(find_terminal_description(name, {.terminfo = db}), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace runner
