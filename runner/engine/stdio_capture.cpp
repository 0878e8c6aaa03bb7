#include "engine/stdio_capture.h"

#include <stdio.h>
#include <unistd.h>

#include <mutex>
#include <string_view>

#include "engine/capture.h"

RUNNER_BEGIN_NAMESPACE
namespace {

struct Routing {
  FILE* replaced = nullptr;  // the stream to use for threads that capture nothing
  FILE* router = nullptr;
};

Routing out_routing;
Routing err_routing;
std::mutex install_lock;
bool installed = false;

ssize_t route(void* cookie, const char* bytes, std::size_t size) {
  auto* routing = static_cast<Routing*>(cookie);
  if (append_to_capture(std::string_view(bytes, size))) return static_cast<ssize_t>(size);
  // The replaced stream keeps its own buffering, so nothing changes for the others.
  std::size_t written = fwrite(bytes, 1, size, routing->replaced);
  if (written == 0 && size != 0) return -1;
  return static_cast<ssize_t>(written);
}

// The router is made once and never closed: a thread may still hold it after the run.
FILE* make_router(Routing& routing, int fd) {
  if (routing.router != nullptr) return routing.router;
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
  stdout = out_routing.replaced;
  stderr = err_routing.replaced;
  installed = false;
}

RUNNER_END_NAMESPACE
