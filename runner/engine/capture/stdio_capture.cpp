#include "engine/capture/stdio_capture.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string_view>

#include "engine/capture/capture.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Atomic: wide stdio reads them on any thread while a run is installed or removed.
struct Routing {
  std::atomic<FILE*> replaced{nullptr};  // the stream to use for threads that capture nothing
  std::atomic<FILE*> router{nullptr};
};

Routing out_routing;
Routing err_routing;
std::mutex install_lock;
// Changed under the lock; read without it by wide stdio on any thread.
std::atomic<bool> installed{false};

ssize_t route(void* cookie, const char* bytes, std::size_t size) {
  auto* routing = static_cast<Routing*>(cookie);
  if (append_to_capture(std::string_view(bytes, size))) return static_cast<ssize_t>(size);
  // The replaced stream keeps its own buffering, so nothing changes for the others.
  std::size_t written = fwrite(bytes, 1, size, routing->replaced.load());
  if (written == 0 && size != 0) return -1;
  return static_cast<ssize_t>(written);
}

// The router is made once and never closed: a thread may still hold it after the run.
FILE* make_router(Routing& routing, int fd) {
  if (FILE* made = routing.router.load()) return made;
  cookie_io_functions_t functions{};
  functions.write = route;
  FILE* router = fopencookie(&routing, "w", functions);
  if (router == nullptr) return nullptr;
  // Unbuffered: every write reaches the router on the thread that made it, while the stream's
  // lock is held, so bytes can never be handed to another thread's buffer.
  setvbuf(router, nullptr, _IONBF, 0);
  // fileno(stdout) and isatty(fileno(stdout)) keep their answers.
  router->_fileno = fd;
  routing.router = router;
  return router;
}

}  // namespace

void install_stdio_capture() {
  std::lock_guard<std::mutex> guard(install_lock);
  if (installed) return;
  FILE* out = make_router(out_routing, STDOUT_FILENO);
  FILE* err = make_router(err_routing, STDERR_FILENO);
  if (out == nullptr || err == nullptr) return;  // no memory: C stdio stays uncaptured
  // What was written before the run comes before the run's report.
  fflush(stdout);
  fflush(stderr);
  out_routing.replaced = stdout;
  err_routing.replaced = stderr;
  stdout = out;
  stderr = err;
  installed = true;
}

void remove_stdio_capture() {
  std::lock_guard<std::mutex> guard(install_lock);
  if (!installed) return;
  // The routers keep forwarding to these streams for threads that still hold them.
  stdout = out_routing.replaced.load();
  stderr = err_routing.replaced.load();
  installed = false;
}

bool is_captured_standard_stream(FILE* stream) {
  if (stream == nullptr) return false;
  // A router stays one for threads that still hold it after the run.
  if (stream == out_routing.router.load() || stream == err_routing.router.load()) return true;
  return installed &&
         (stream == out_routing.replaced.load() || stream == err_routing.replaced.load());
}

FILE* stream_behind(FILE* stream) {
  if (stream == nullptr) return stream;
  if (stream == out_routing.router.load()) return out_routing.replaced.load();
  if (stream == err_routing.router.load()) return err_routing.replaced.load();
  return stream;
}

RUNNER_END_NAMESPACE
