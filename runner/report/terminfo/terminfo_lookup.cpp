#include "report/terminfo/terminfo_lookup.h"

#include <sys/stat.h>

#include "core/text.h"

RUNNER_BEGIN_NAMESPACE
namespace {

constexpr const char* kSystemDirectory = "/usr/share/terminfo";

bool exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

// Code point of the UTF-8 sequence at the start of `text`, which must be valid.
char32_t first_code_point(const std::string& text, std::size_t length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (length == 1) return byte(0);
  char32_t value = byte(0) & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
  return value;
}

std::string lower_hex(char32_t value) {
  const char* digits = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

}  // namespace

bool is_terminal_name(std::string_view name) {
  // TERM crosses machine boundaries (terminal emulators, remote shells pass it on): a name that
  // could step out of the database directories finds nothing rather than some other file.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::vector<std::string> terminfo_search_directories(const TerminfoSearchEnvironment& environment) {
  std::vector<std::string> directories;
  if (environment.terminfo) directories.push_back(*environment.terminfo);
  if (environment.terminfo_dirs) {
    const std::string& dirs = *environment.terminfo_dirs;
    std::size_t start = 0;
    while (true) {
      std::size_t colon = dirs.find(':', start);
      std::string piece = dirs.substr(start, colon - start);
      directories.push_back(piece.empty() ? kSystemDirectory : piece);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  } else {
    if (environment.home && !environment.home->empty()) {
      directories.push_back(*environment.home + "/.terminfo");
    }
    for (const char* dir :
         {"/etc/terminfo", "/lib/terminfo", kSystemDirectory, "/boot/system/data/terminfo"}) {
      directories.push_back(dir);
    }
  }
  return directories;
}

std::optional<std::string> find_terminal_description(const std::string& name,
                                                     const TerminfoSearchEnvironment& environment) {
  if (!is_terminal_name(name)) return std::nullopt;
  // The name comes from the environment as valid UTF-8; anything else finds nothing.
  std::size_t first_length = utf8_sequence_length(name);
  if (first_length == 0) return std::nullopt;
  const std::string first = name.substr(0, first_length);
  const std::string hex = lower_hex(first_code_point(name, first_length));
  for (const auto& directory : terminfo_search_directories(environment)) {
    if (!exists(directory)) continue;
    for (const std::string* sub : {&first, &hex}) {
      std::string path = directory + "/" + *sub + "/" + name;
      if (exists(path)) return path;
    }
  }
  return std::nullopt;
}

RUNNER_END_NAMESPACE
