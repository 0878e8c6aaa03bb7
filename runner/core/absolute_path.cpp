/*
 * Prefixes a relative path with the current working directory, doubling the buffer until getcwd
 * fits.
 */
#include "core/absolute_path.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

RUNNER_BEGIN_NAMESPACE

IoValue<std::string> absolute_path(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return IoError::os(errno);
    buffer.resize(buffer.size() * 2);
  }
  std::string directory(buffer.data());
  // The root directory already ends in '/', so no slash is doubled.
  if (directory.back() != '/') directory.push_back('/');
  return directory + path;
}

RUNNER_END_NAMESPACE
