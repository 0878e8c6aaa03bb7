#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// How the child's standard output is connected.
enum class StdoutMode {
  pipe,         // captured into RunResult::out
  closed,       // descriptor 1 closed before exec
  dev_full,     // /dev/full: every write fails with ENOSPC
  closed_pipe,  // a pipe whose reading end is already closed (EPIPE)
  pty,          // a pseudo-terminal; what the child wrote is returned in `out`
};

struct RunOptions {
  std::vector<std::string> args;           // without argv[0]
  std::map<std::string, std::string> env;  // the whole environment (starts empty)
  StdoutMode stdout_mode = StdoutMode::pipe;
  std::optional<std::string> argv0;  // argv[0] when it differs from the path
  std::string cwd;                   // empty: inherit
  bool stderr_to_stdout = false;     // descriptor 2 shares descriptor 1 (order kept)
  bool close_stdin = false;          // descriptor 0 closed before exec
  bool close_stderr = false;         // descriptor 2 closed before exec
  std::optional<unsigned> umask;     // file-creation mask of the child
  int timeout_seconds = 60;
  // Called with the child's process id once it has started, before its output is collected
  // (to signal it while it runs). Its output must fit the pipes meanwhile.
  std::function<void(int pid)> while_running;
};

struct RunResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // when the child exited
  int signal = 0;      // when it was killed by a signal
};

// Runs an executable with exactly the given environment and collects its output.
RunResult run(const std::string& path, const RunOptions& options);

// Path of a fixture executable built from tests/fixtures/<name>.cpp.
std::string fixture(const std::string& name);
// Path of the parity executable.
std::string parity_exe();

// A fresh temporary directory, removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);

// Feeds `text` to a shell command on its standard input; returns its wait status (0: success).
int pipe_to(const std::string& command, const std::string& text);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace test_support
