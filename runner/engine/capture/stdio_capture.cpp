#include "engine/capture/stdio_capture.h"

#include <dlfcn.h>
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
  const int fd = routing == &err_routing ? STDERR_FILENO : STDOUT_FILENO;
  if (append_standard_stream_text(fd, std::string_view(bytes, size))) {
    return static_cast<ssize_t>(size);
  }
  // The replaced stream keeps its own buffering, so nothing changes for the others.
  std::size_t written = fwrite(bytes, 1, size, routing->replaced.load());
  if (written == 0 && size != 0) return -1;
  return static_cast<ssize_t>(written);
}

template <class Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using SetvbufFunction = int (*)(FILE*, char*, int, std::size_t);
using FcloseFunction = int (*)(FILE*);
using FreopenFunction = FILE* (*)(const char*, const char*, FILE*);
using FopenFunction = FILE* (*)(const char*, const char*);

SetvbufFunction next_setvbuf() {
  static const auto next = next_definition<SetvbufFunction>("setvbuf");
  return next;
}

// The routing of `stream` when it is one of the routers, else null.
Routing* routing_of(FILE* stream) {
  if (stream == nullptr) return nullptr;
  if (stream == out_routing.router.load(std::memory_order_relaxed)) return &out_routing;
  if (stream == err_routing.router.load(std::memory_order_relaxed)) return &err_routing;
  return nullptr;
}

int fd_of(const Routing* routing) {
  return routing == &err_routing ? STDERR_FILENO : STDOUT_FILENO;
}

// The router is made once and never closed: a thread may still hold it after the run.
FILE* make_router(Routing& routing, int fd) {
  if (FILE* made = routing.router.load()) return made;
  cookie_io_functions_t functions{};
  functions.write = route;
  FILE* router = fopencookie(&routing, "w", functions);
  if (router == nullptr) return nullptr;
  // Unbuffered: every write reaches the router on the thread that made it, while the stream's
  // lock is held, so bytes can never be handed to another thread's buffer. A check's setvbuf
  // cannot change that (see below).
  next_setvbuf()(router, nullptr, _IONBF, 0);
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

int captured_standard_fd(FILE* stream) {
  if (!is_captured_standard_stream(stream)) return -1;
  return stream == err_routing.router.load() || stream == err_routing.replaced.load()
             ? STDERR_FILENO
             : STDOUT_FILENO;
}

void restore_standard_streams(CaptureBuffer* ended) {
  if (ended != nullptr) ended->flush_reopened_streams();
  restore_capturing_streams();
  if (!installed.load(std::memory_order_relaxed)) return;
  FILE* out = out_routing.router.load(std::memory_order_relaxed);
  FILE* err = err_routing.router.load(std::memory_order_relaxed);
  if (stdout == out && stderr == err) [[likely]] return;
  // The check assigned stdout or stderr itself; whatever it put there is its own.
  std::lock_guard<std::mutex> guard(install_lock);
  if (!installed) return;
  stdout = out;
  stderr = err;
}

void forget_stdio_capture_in_forked_child() {
  if (!installed.load(std::memory_order_relaxed)) return;
  stdout = out_routing.replaced.load(std::memory_order_relaxed);
  stderr = err_routing.replaced.load(std::memory_order_relaxed);
  installed.store(false, std::memory_order_relaxed);
}

FILE* stream_behind(FILE* stream) {
  if (stream == nullptr) return stream;
  if (stream == out_routing.router.load()) return out_routing.replaced.load();
  if (stream == err_routing.router.load()) return err_routing.replaced.load();
  return stream;
}

RUNNER_END_NAMESPACE

// What a check does to the streams that route stdout and stderr concerns its own output only.
// fclose and freopen change that check's view (its later text there vanishes, or goes to the
// file) and leave the stream in place for every other check; a change of buffering is refused,
// since a buffer would hold one check's bytes until another thread's write flushes them.
// Every other stream goes to the next definition.
extern "C" {

int setvbuf(FILE* stream, char* buffer, int mode, size_t size) {
  if (runner::routing_of(stream) != nullptr) return 0;
  runner::SetvbufFunction next = runner::next_setvbuf();
  return next != nullptr ? next(stream, buffer, mode, size) : -1;
}

void setbuf(FILE* stream, char* buffer) {
  (void)setvbuf(stream, buffer, buffer != nullptr ? _IOFBF : _IONBF, BUFSIZ);
}

void setbuffer(FILE* stream, char* buffer, size_t size) {
  (void)setvbuf(stream, buffer, buffer != nullptr ? _IOFBF : _IONBF, size);
}

void setlinebuf(FILE* stream) {
  (void)setvbuf(stream, nullptr, _IOLBF, 0);
}

int fclose(FILE* stream) {
  if (runner::Routing* routing = runner::routing_of(stream)) {
    if (runner::CaptureHandle buffer = runner::current_capture()) {
      buffer->close_stream(runner::fd_of(routing));
    }
    return 0;
  }
  static const auto next = runner::next_definition<runner::FcloseFunction>("fclose");
  return next != nullptr ? next(stream) : EOF;
}

}  // extern "C"

namespace {

FILE* reopen(const char* next_name, const char* path, const char* mode, FILE* stream) {
  const auto next = runner::next_definition<runner::FreopenFunction>(next_name);
  runner::Routing* routing = runner::routing_of(stream);
  if (routing == nullptr) return next != nullptr ? next(path, mode, stream) : nullptr;
  runner::CaptureHandle buffer = runner::current_capture();
  if (!buffer) {
    // Outside any check: the stream the router stands for is reopened, as without capture.
    FILE* replaced = routing->replaced.load();
    return next != nullptr && next(path, mode, replaced) != nullptr ? stream : nullptr;
  }
  // No file name asks for a change of mode only, which an unbuffered byte stream does not need.
  if (path == nullptr) return stream;
  static const auto open = runner::next_definition<runner::FopenFunction>("fopen");
  FILE* file = open != nullptr ? open(path, mode) : nullptr;
  buffer->reopen_stream(runner::fd_of(routing), file);
  return file != nullptr ? stream : nullptr;
}

}  // namespace

extern "C" FILE* freopen(const char* path, const char* mode, FILE* stream) {
  return reopen("freopen", path, mode, stream);
}

extern "C" FILE* freopen64(const char* path, const char* mode, FILE* stream) {
  return reopen("freopen64", path, mode, stream);
}
