#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/process.h"

namespace test_support {

// Compiles a terminfo source with the system's `tic` into `directory` (created when missing) and
// returns the compiled file's path. Fails the calling test when `tic` reports an error.
inline std::string compile_terminfo(const std::string& directory, const std::string& name,
                                    const std::string& source) {
  TempDir scratch;
  std::string source_path = scratch.file("source.ti");
  write_file(source_path, source);
  std::string command =
      "mkdir -p '" + directory + "' && tic -x -o '" + directory + "' '" + source_path + "' 2>&1";
  int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "tic failed for:\n" << source;
  return directory + "/" + name.substr(0, 1) + "/" + name;
}

// Runs a shell command and returns its standard output.
inline std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace test_support
