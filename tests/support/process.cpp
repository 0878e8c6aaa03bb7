/*
 * Runs a built program as a child process and gathers what it writes. `run` wires the child's
 * stdout as a pipe, a closed pipe, /dev/full, a pseudo-terminal or nothing, and stderr to its own
 * pipe or onto stdout, then sets up argv and the whole environment and forks. The parent reads
 * both outputs through `drain` until they close or the deadline passes, then reports the exit code
 * or the signal. The remaining helpers resolve fixture paths, which fail if the program was not
 * built, and handle temporary directories, files and piping text to a shell command.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {
namespace {

// Must be called right after the failing call, before anything else can change errno.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Reads both pipes until they close (or the deadline passes), without blocking on one of them.
void drain(int out_fd, int err_fd, RunResult& result,
           std::chrono::steady_clock::time_point deadline, pid_t pid) {
  // Slot 0 is stdout and slot 1 is stderr; a closed slot holds -1 and is skipped, so with no
  // stdout read end only stderr is drained.
  std::string* sinks[2] = {&result.out, &result.err};
  int fds[2] = {out_fd, err_fd};
  char buf[65536];
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd p[2];
    int n = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] >= 0) {
        p[n] = {fds[i], POLLIN, 0};
        which[n++] = i;
      }
    }
    // The time left is recomputed each round; once it runs out the child gets SIGKILL and any
    // unread output is dropped.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    int r = poll(p, static_cast<nfds_t>(n), static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fail("poll");
    for (int k = 0; k < n; ++k) {
      // Hang-up or error also sets revents; the read then returns 0 or fails and that descriptor
      // is closed.
      if (p[k].revents == 0) continue;
      int i = which[k];
      ssize_t got = read(fds[i], buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        // EIO on a pseudo-terminal master means the child side has closed.
        close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
}

// A build may leave programs out (a preset builds only what its suites run): a test that runs
// one of them fails, whatever it expects of the run.
std::string built_program(std::string path) {
  if (access(path.c_str(), X_OK) != 0) throw std::runtime_error(path + " was not built");
  return path;
}

}  // namespace

RunResult run(const std::string& path, const RunOptions& options) {
  int err_pipe[2];
  // O_CLOEXEC drops unused pipe ends in the child at exec; the copies made by dup2 onto 0 to 2 do
  // not carry the flag, so they survive.
  if (pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe");
  int out_read = -1, out_write = -1;
  int pty_master = -1, pty_slave = -1;
  switch (options.stdout_mode) {
    case StdoutMode::pipe:
    case StdoutMode::closed_pipe: {
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) fail("pipe");
      out_read = p[0];
      out_write = p[1];
      // With the read end closed before the fork, the child's writes to stdout meet a broken pipe,
      // and SIGPIPE is reset to default below.
      if (options.stdout_mode == StdoutMode::closed_pipe) {
        close(out_read);
        out_read = -1;
      }
      break;
    }
    case StdoutMode::dev_full:
      out_write = open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (out_write < 0) fail("open /dev/full");
      break;
    case StdoutMode::pty:
      if (openpty(&pty_master, &pty_slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
      fcntl(pty_master, F_SETFD, FD_CLOEXEC);
      fcntl(pty_slave, F_SETFD, FD_CLOEXEC);
      out_write = pty_slave;
      out_read = pty_master;
      break;
    case StdoutMode::closed:
      break;
  }

  std::vector<std::string> argv_text;
  // `argv0` changes only the name the child sees; `path` still chooses what is executed.
  argv_text.push_back(options.argv0.value_or(path));
  for (const auto& a : options.args) argv_text.push_back(a);
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  // These are the child's only variables; nothing is inherited from the test process.
  for (const auto& [k, v] : options.env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    if (options.stdout_mode == StdoutMode::closed) {
      close(1);
    } else {
      dup2(out_write, 1);
    }
    dup2(options.stderr_to_stdout ? 1 : err_pipe[1], 2);
    if (devnull > 2) close(devnull);
    if (options.close_stdin) close(0);
    if (options.close_stderr) close(2);
    if (options.umask) ::umask(static_cast<mode_t>(*options.umask));
    // A chdir or exec failure shows up to the caller as exit code 127.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent must drop its write ends, or the reads would never see end of file and `drain`
  // would wait for the deadline.
  close(err_pipe[1]);
  if (out_write >= 0) close(out_write);

  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  // Called before draining, so a child that fills its pipe blocks until the callback returns.
  if (options.while_running) options.while_running(pid);
  drain(out_read, err_pipe[0], result, deadline, pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A normal exit sets only `exit_code` and a signal sets only `signal`; the other keeps its
  // default.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string fixture(const std::string& name) {
  return built_program(std::string(FIXTURE_DIR) + "/" + name);
}

std::string parity_exe() {
  return built_program(PARITY_EXE);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "runner-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, which is why the buffer is passed mutable.
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int pipe_to(const std::string& command, const std::string& text) {
  FILE* p = popen(command.c_str(), "w");
  if (p == nullptr) return -1;
  fwrite(text.data(), 1, text.size(), p);
  // Returns the command's wait status as pclose gives it, or -1 if popen failed.
  return pclose(p);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace test_support
