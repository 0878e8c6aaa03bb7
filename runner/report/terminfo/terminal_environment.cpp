/*
 * Captures the environment values that locate and open a terminal description, so the lookup works
 * from one snapshot instead of rereading variables. TerminalEnvironment::from_process reads TERM
 * first and fills the search settings only when a name is present.
 * TerminfoSearchEnvironment::from_process falls back to the user database for the home directory
 * when HOME is unset or empty.
 */
#include "report/terminfo/terminal_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/text.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Keeps the value as raw bytes whatever its encoding: an unset variable gives nothing, and a set
// but empty one gives an empty string.
std::optional<std::string> env_bytes(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The current user's home directory from the user database.
std::optional<std::string> user_database_home() {
  // The buffer starts at the size the system suggests, or 1024 when it gives none.
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  while (true) {
    passwd entry{};
    passwd* found = nullptr;
    int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // On ERANGE the buffer doubles (1024, 2048, 4096, …). Once it reaches 1 MiB, a further ERANGE
    // falls through to the failure return instead of growing again.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    return std::string(found->pw_dir);
  }
}

}  // namespace

TerminfoSearchEnvironment TerminfoSearchEnvironment::from_process() {
  TerminfoSearchEnvironment environment;
  environment.terminfo = env_bytes("TERMINFO");
  environment.terminfo_dirs = env_text("TERMINFO_DIRS");
  // The home directory is searched only when TERMINFO_DIRS does not say where to look.
  if (!environment.terminfo_dirs) {
    environment.home = env_bytes("HOME");
    if (!environment.home || environment.home->empty()) environment.home = user_database_home();
  }
  return environment;
}

TerminalEnvironment TerminalEnvironment::from_process() {
  TerminalEnvironment environment;
  environment.term = env_text("TERM");
  // Without a terminal name nothing else is consulted.
  if (!environment.term) return environment;
  environment.msyscon = env_text("MSYSCON");
  environment.search = TerminfoSearchEnvironment::from_process();
  return environment;
}

RUNNER_END_NAMESPACE
