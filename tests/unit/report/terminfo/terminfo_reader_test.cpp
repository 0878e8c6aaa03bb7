/*
 * Tests the parser and file reader for compiled terminfo descriptions in the legacy and the 32-bit
 * form. Hand-built byte strings from u16, u32, header and nul pin down the section layout and the
 * exact text of each rejection. Files in a TempDir exercise the buffered reader, open errors and
 * the regular-file check. Files compiled by tic, and the machine's own database compared with
 * infocmp and tput, tie the results to the system tools. Results are shown through message_of, so
 * a mismatch prints either the parser's message or "<read>".
 */
#include "report/terminfo/terminfo_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "report/terminfo/capability_expansion.h"
#include "support/process.h"
#include "support/tic.h"

namespace runner {
namespace {

using test_support::compile_terminfo;
using test_support::TempDir;

// Little-endian building blocks of a hand-made compiled description.
std::string u16(std::uint32_t value) {
  // Low byte first: u16(0432) gives the bytes 0x1A then 0x01.
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string u32(std::uint32_t value) {
  // Low half first, so u32(0x12345678) is the bytes 78 56 34 12.
  return u16(value & 0xFFFF) + u16(value >> 16);
}

// Six 16-bit fields in file order: magic, names size, flag count, number count, string count,
// string table size. A negative int wraps, e.g. -2 becomes 0xFFFE, which the parser takes as -2,
// as the "size below -1" case shows.
std::string header(std::uint32_t magic, int names, int flags, int numbers, int strings, int table) {
  return u16(magic) + u16(static_cast<std::uint16_t>(names)) +
         u16(static_cast<std::uint16_t>(flags)) + u16(static_cast<std::uint16_t>(numbers)) +
         u16(static_cast<std::uint16_t>(strings)) + u16(static_cast<std::uint16_t>(table));
}

std::string nul(const std::string& text) {
  return text + std::string(1, '\0');
}

// A successful parse maps to "<read>", so an expected rejection that does not happen shows up in
// the comparison.
std::string message_of(const IoValue<TerminalDescription>& result) {
  return result.ok() ? "<read>" : result.error().message();
}

TEST(TerminfoReader, LayoutOfBothForms) {
  // Names "ab|cd|long name" (16 bytes with NUL), three flags, so one byte of padding.
  std::string legacy = header(0432, 16, 3, 3, 4, 9) + nul("ab|cd|long name") +
                       std::string("\x01\x00\x02", 3) + std::string(1, '\0') + u16(80) +
                       u16(0xFFFF) + u16(0xFFFE) + u16(0) + u16(0xFFFF) + u16(0xFFFE) + u16(4) +
                       nul("abc") + nul("wxyz");
  // Layout traced: 12 header bytes, then 16 name bytes and 3 flag bytes, 19 in all, so one padding
  // byte precedes the three numbers. The four offsets 0, 0xFFFF, 0xFFFE and 4 index a 9-byte
  // table, "abc" plus NUL (4) and "wxyz" plus NUL (5).
  auto read = parse_terminal_description(legacy);
  ASSERT_TRUE(read.ok()) << message_of(read);
  const TerminalDescription& d = read.value();
  EXPECT_EQ(d.names, (std::vector<std::string>{"ab", "cd", "long name"}));
  // Flag bytes 1, 0, 2: only the first produces an entry, bw.
  EXPECT_EQ(d.flags, (std::map<std::string, bool>{{"bw", true}}));
  // 80 becomes cols. 0xFFFF leaves the second number out. 0xFFFE is kept as the value 65534 for
  // lines.
  EXPECT_EQ(d.numbers, (std::map<std::string, std::uint32_t>{{"cols", 80}, {"lines", 65534}}));
  // Offset 0 gives cbt "abc", 0xFFFF omits the second string, 0xFFFE gives cr an empty string, and
  // 4 gives csr "wxyz".
  EXPECT_EQ(d.strings,
            (std::map<std::string, std::string>{{"cbt", "abc"}, {"cr", ""}, {"csr", "wxyz"}}));

  // The 32-bit form; an even names size and flag count need no padding byte.
  std::string wide = header(01036, 2, 0, 14, 0, 5) + nul("w");
  for (int i = 0; i < 13; ++i) wide += u32(0xFFFFFFFF);
  wide += u32(0x12345678);  // no strings: the declared table is never read
  auto wide_read = parse_terminal_description(wide);
  ASSERT_TRUE(wide_read.ok()) << message_of(wide_read);
  EXPECT_EQ(wide_read.value().names, std::vector<std::string>{"w"});
  EXPECT_EQ(wide_read.value().numbers,
            (std::map<std::string, std::uint32_t>{{"colors", 0x12345678}}));
  EXPECT_TRUE(wide_read.value().strings.empty());
}

TEST(TerminfoReader, RejectsMalformedFilesWithTheirMessages) {
  // Names size 2. With one flag, 2 + 1 = 3 is odd, so a padding byte is due; the "file ends at
  // padding" case leaves it out.
  const std::string ok_names = nul("t");  // names size 2
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Bad magic is printed in octal: 0x1234 is 4660, shown as 11064, and 0x1a01 is 6657, shown as
  // 15001. The byte-swapped case writes 01 1A where the legacy magic is 1A 01. Short fixed-size
  // reads of the magic, sizes, numbers or offsets report "failed to fill whole buffer", while
  // running out inside names, flags or padding reports "end of file".
  const Case cases[] = {
      {"empty file", "", "failed to fill whole buffer"},
      {"half a magic", "\x1a", "failed to fill whole buffer"},
      {"foreign magic", u16(0x1234) + header(0432, 2, 0, 0, 0, 0).substr(2),
       "invalid magic number, found 11064"},
      {"byte-swapped magic", u16(0x1a01), "invalid magic number, found 15001"},
      {"truncated sizes", u16(0432) + u16(2) + "\x01", "failed to fill whole buffer"},
      {"size below -1", header(0432, 2, -2, 0, 0, 0),
       "incompatible file: length fields must be  >= -1"},
      {"names size 0", header(0432, 0, 0, 0, 0, 0),
       "incompatible file: names field must be at least 1 byte wide"},
      {"names size -1", header(0432, -1, 0, 0, 0, 0),
       "incompatible file: names field must be at least 1 byte wide"},
      {"45 flags", header(0432, 2, 45, 0, 0, 0), "incompatible file: more booleans than expected"},
      {"40 numbers", header(0432, 2, 0, 40, 0, 0), "incompatible file: more numbers than expected"},
      {"415 strings", header(0432, 2, 0, 0, 415, 0),
       "incompatible file: more string offsets than expected"},
      {"names not UTF-8", header(0432, 3, 0, 0, 0, 0) + nul("\xff\xfe"), "input not utf-8"},
      {"names without NUL", header(0432, 2, 0, 0, 0, 0) + "tx",
       "incompatible file: missing null terminator for names section"},
      {"file ends in names", header(0432, 5, 0, 0, 0, 0) + "ab", "end of file"},
      {"file ends in flags", header(0432, 2, 2, 0, 0, 0) + ok_names + "\x01", "end of file"},
      {"file ends at padding", header(0432, 2, 1, 1, 0, 0) + ok_names + "\x01", "end of file"},
      {"half a number", header(0432, 2, 0, 1, 0, 0) + ok_names + "\x50",
       "failed to fill whole buffer"},
      {"three quarters of a wide number", header(01036, 2, 0, 1, 0, 0) + ok_names + "\x01\x02\x03",
       "failed to fill whole buffer"},
      {"half an offset", header(0432, 2, 0, 0, 2, 2) + ok_names + u16(0) + "\x05",
       "failed to fill whole buffer"},
      {"string without NUL", header(0432, 2, 0, 0, 1, 3) + ok_names + u16(0) + "abc",
       "invalid file: missing NUL in string_table"},
      {"offset at the end of the table", header(0432, 2, 0, 0, 1, 2) + ok_names + u16(2) + nul("a"),
       "invalid file: missing NUL in string_table"},
      // Our own rejections: these would otherwise read beyond the table.
      {"offset beyond the table", header(0432, 2, 0, 0, 1, 2) + ok_names + u16(3) + nul("a"),
       "invalid file: string offset beyond string_table"},
      {"table shorter than declared", header(0432, 2, 0, 0, 1, 40) + ok_names + u16(0) + nul("a"),
       "invalid file: string_table shorter than its declared size"},
  };
  // In the offset cases the table is "a" plus NUL, 2 bytes. Offset 2 starts at its end and finds
  // no NUL, offset 3 lies beyond it, and a declared size of 40 exceeds the 2 bytes present.
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(parse_terminal_description(c.bytes)), c.message) << c.what;
  }
}

TEST(TerminfoReader, ReadsFilesThroughTheBufferAndReportsOpenErrors) {
  TempDir dir;
  // A table longer than the 8192-byte buffer: the reading must cross buffer refills.
  std::string long_string(9000, 'x');
  // Table size 9001 is the 9000 x's plus their NUL. Thirty-nine absent offsets come first, so
  // offset 0 belongs to the fortieth string capability, which the assertion reads back as sgr0.
  std::string bytes = header(0432, 2, 0, 0, 40, 9001) + nul("t");
  for (int i = 0; i < 39; ++i) bytes += u16(0xFFFF);
  bytes += u16(0) + nul(long_string);
  test_support::write_file(dir.file("big"), bytes);
  auto read = read_terminal_description(dir.file("big"));
  ASSERT_TRUE(read.ok()) << message_of(read);
  EXPECT_EQ(read.value().strings.at("sgr0"), long_string);

  // A path that does not exist fails as an OS error rather than with one of the format messages.
  auto missing = read_terminal_description(dir.file("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().is_os());
  // The truncated forms fail the same way from a file as from memory.
  test_support::write_file(dir.file("short"), header(0432, 2, 2, 0, 0, 0) + nul("t") + "\x01");
  EXPECT_EQ(message_of(read_terminal_description(dir.file("short"))), "end of file");
}

// Anything but a regular file is refused without reading and without waiting for a writer.
TEST(TerminfoReader, ReadsOnlyRegularFiles) {
  TempDir dir;
  // A fifo without a writer, a character device and a directory each must be turned away by type
  // before any read.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.file("directory"));
  const std::vector<std::string> paths = {dir.file("fifo"), "/dev/null", dir.file("directory")};
  for (const std::string& path : paths) {
    EXPECT_EQ(message_of(read_terminal_description(path)), "not a regular file") << path;
  }
}

TEST(TerminfoReader, ReadsDescriptionsCompiledByTic) {
  TempDir dir;
  // Small numbers: tic writes the legacy form.
  std::string legacy = compile_terminfo(dir.path(), "legacy",
                                        "legacy|alias-one|a legacy test terminal,\n"
                                        "\tam, bce, cols#80, colors#8, lines#24,\n"
                                        "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n"
                                        "\tsgr0=\\E[0m, op=\\E[39;49m, Xy=custom,\n");
  // A number beyond 16 bits: tic writes the 32-bit form.
  std::string wide = compile_terminfo(dir.path(), "wide",
                                      "wide|a wide test terminal,\n"
                                      "\tcolors#256, pairs#65536,\n"
                                      "\tsetaf=\\E[38;5;%p1%dm, sgr=\\E[0%?%p1%t;7%;m,\n");
  // The first two bytes show which form tic chose: the legacy magic for small numbers, the 32-bit
  // magic once pairs#65536 exceeds 16 bits.
  EXPECT_EQ(test_support::read_file(legacy).substr(0, 2), u16(0432));
  EXPECT_EQ(test_support::read_file(wide).substr(0, 2), u16(01036));

  auto l = read_terminal_description(legacy);
  ASSERT_TRUE(l.ok()) << message_of(l);
  EXPECT_EQ(l.value().names,
            (std::vector<std::string>{"legacy", "alias-one", "a legacy test terminal"}));
  // Xy=custom, not one of the standard names, appears in none of the maps, as these exact
  // comparisons require.
  EXPECT_EQ(l.value().flags, (std::map<std::string, bool>{{"am", true}, {"bce", true}}));
  EXPECT_EQ(l.value().numbers,
            (std::map<std::string, std::uint32_t>{{"cols", 80}, {"colors", 8}, {"lines", 24}}));
  // \E in the tic source is stored as the escape byte 0x1b, while %p1%d stays unexpanded for
  // expand_capability.
  EXPECT_EQ(l.value().strings, (std::map<std::string, std::string>{{"setaf", "\x1b[3%p1%dm"},
                                                                   {"setab", "\x1b[4%p1%dm"},
                                                                   {"sgr0", "\x1b[0m"},
                                                                   {"op", "\x1b[39;49m"}}));

  auto w = read_terminal_description(wide);
  ASSERT_TRUE(w.ok()) << message_of(w);
  EXPECT_EQ(w.value().numbers,
            (std::map<std::string, std::uint32_t>{{"colors", 256}, {"pairs", 65536}}));
  EXPECT_EQ(w.value().strings.at("setaf"), "\x1b[38;5;%p1%dm");
  EXPECT_EQ(w.value().strings.at("sgr"), "\x1b[0%?%p1%t;7%;m");
}

// The machine's own database, compared with what the system's tools make of the same files.
TEST(TerminfoReader, ReadsTheSystemDatabaseLikeTheSystemTools) {
  int compared = 0;
  // Each name is looked for only at dir/first-letter/name in these directories, and skipped when
  // none exists.
  for (const char* name : {"xterm-256color", "xterm", "linux"}) {
    std::string path;
    for (const auto& dir :
         {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"}) {
      std::string candidate = std::string(dir) + "/" + name[0] + "/" + name;
      if (std::filesystem::exists(candidate)) {
        path = candidate;
        break;
      }
    }
    if (path.empty()) continue;
    auto read = read_terminal_description(path);
    ASSERT_TRUE(read.ok()) << name << ": " << message_of(read);
    const TerminalDescription& d = read.value();

    // infocmp prints one capability per line: "name," (flag), "name#value," or "name=value,".
    std::map<std::string, bool> flags;
    std::map<std::string, std::uint32_t> numbers;
    std::size_t string_count = 0;
    // With stderr discarded, an infocmp that is missing or cannot describe the name gives an empty
    // listing, and the name is skipped uncounted.
    std::string listing =
        test_support::shell_output(std::string("infocmp -1 -I ") + name + " 2>/dev/null");
    if (listing.empty()) continue;
    std::istringstream lines(listing);
    ++compared;
    std::string line;
    while (std::getline(lines, line)) {
      // Capability lines start with a tab and end with a comma, so "\tcols#80," becomes "cols#80".
      if (line.empty() || line[0] != '\t') continue;
      std::string cap = line.substr(1, line.size() - 2);
      auto mark = cap.find_first_of("#=");
      if (mark == std::string::npos) {
        flags[cap] = true;
      } else if (cap[mark] == '#') {
        // Base 0 lets strtoul take a 0x-prefixed value as well as a decimal one.
        numbers[cap.substr(0, mark)] =
            static_cast<std::uint32_t>(std::strtoul(cap.c_str() + mark + 1, nullptr, 0));
      } else {
        // Strings are matched only by name and count; their values are checked through tput below.
        ++string_count;
        EXPECT_TRUE(d.strings.contains(cap.substr(0, mark))) << name << ": " << cap;
      }
    }
    EXPECT_EQ(d.flags, flags) << name;
    EXPECT_EQ(d.numbers, numbers) << name;
    EXPECT_EQ(d.strings.size(), string_count) << name;

    // The stored setaf, expanded with each colour as its one parameter, must give the same bytes
    // tput prints.
    for (int colour : {1, 4, 7}) {
      std::string tput = test_support::shell_output(std::string("tput -T ") + name + " setaf " +
                                                    std::to_string(colour));
      const std::int32_t parameter[] = {colour};
      EXPECT_EQ(expand_capability(d.strings.at("setaf"), parameter).bytes, tput) << name;
    }
    EXPECT_EQ(expand_capability(d.strings.at("sgr0"), {}).bytes,
              test_support::shell_output(std::string("tput -T ") + name + " sgr0"))
        << name;
  }
  // compared stays 0 when no name was found or infocmp produced no listing for any of them.
  if (compared == 0) GTEST_SKIP() << "no system terminfo database with infocmp";
}

}  // namespace
}  // namespace runner
