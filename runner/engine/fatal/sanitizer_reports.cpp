#include "engine/fatal/sanitizer_reports.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/fd_output.h"
#include "engine/context/check_context.h"
#include "engine/fatal/check_end_record.h"
#include "engine/fatal/last_report.h"

// The sanitizer runtimes' interface; absent (null) in a build without one.
extern "C" {
[[gnu::weak]] void __sanitizer_set_death_callback(void (*callback)());
[[gnu::weak]] void __sanitizer_set_report_fd(void* fd);
}

RUNNER_BEGIN_NAMESPACE
namespace {

constexpr std::string_view kSummaryPrefix = "SUMMARY: ";

// The last report's summary and the check whose thread it came from: the runtime calls the
// summary hook while it reports, then the death callback when it ends the process.
char summary_text[1024];
std::atomic<std::size_t> summary_size{0};
std::atomic<const CheckContext*> summary_check{nullptr};

// Where reports go in a supervised worker, and how much of it has been passed on.
std::atomic<int> kept_reports_fd{-1};
std::atomic<off_t> kept_reports_shown{0};
char kept_report[64 * 1024];

// The reports written to the kept descriptor since the last call.
std::string_view take_kept_reports() {
  const int fd = kept_reports_fd.load();
  if (fd < 0) return {};
  const off_t from = kept_reports_shown.load();
  ssize_t n = pread(fd, kept_report, sizeof kept_report, from);
  if (n <= 0) return {};
  kept_reports_shown.store(lseek(fd, 0, SEEK_END));
  return std::string_view(kept_report, static_cast<std::size_t>(n));
}

void on_sanitizer_death() {
  const CheckContext* check = summary_check.load();
  if (check == nullptr) check = check_context_of_this_thread();
  if (check == nullptr || !claim_last_report()) {
    write_raw(STDERR_FILENO, take_kept_reports());
    return;
  }
  const std::size_t size = summary_size.load();
  char site[sizeof summary_text + 3];
  std::size_t site_size = 0;
  if (size > 0) {
    std::memcpy(site, "  ", 2);
    std::memcpy(site + 2, summary_text, size);
    site[size + 2] = '\n';
    site_size = size + 3;
  }
  const std::string_view summary(site, site_size);
  const AbruptEnd end{CheckEndKind::sanitizer_report, 0};
  if (check_end_records_on()) {
    write_check_end_record(check, end, true, summary, take_kept_reports());
    return;
  }
  write_last_report(*check, end);
  write_raw(last_report_fd(), summary);
}

// Each sanitizer runtime that is a library of its own (the undefined-behaviour one beside the
// address one) keeps its own death callback and report descriptor: `set` is done in each.
// `skip` is the entry already called through the global name.
template <class Set>
void in_each_runtime(const char* function, void* skip, Set set) {
  using Found = struct {
    const char* function;
    void* skip;
    Set* set;
  };
  Found found{function, skip, &set};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* found = static_cast<Found*>(data);
        const char* name = info->dlpi_name;
        if (name == nullptr || std::strstr(name, "san") == nullptr) return 0;
        void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        if (library == nullptr) return 0;
        void* entry = dlsym(library, found->function);
        if (entry != nullptr && entry != found->skip) (*found->set)(entry);
        dlclose(library);
        return 0;
      },
      &found);
}

// A descriptor of the kept reports for one runtime alone. A runtime that starts up late (the
// undefined-behaviour one, at its first report) resets the report descriptor of whichever
// runtime its call reaches first, closing it: a shared one would be lost to all.
void* own_report_fd(int fd) {
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(own < 0 ? STDERR_FILENO : own));
}

}  // namespace

void install_sanitizer_report_hooks() {
  if (__sanitizer_set_death_callback == nullptr) return;
  __sanitizer_set_death_callback(on_sanitizer_death);
  void* global = reinterpret_cast<void*>(__sanitizer_set_death_callback);
  in_each_runtime("__sanitizer_set_death_callback", global, [](void* entry) {
    reinterpret_cast<void (*)(void (*)())>(entry)(on_sanitizer_death);
  });
}

void keep_sanitizer_reports_for_records() {
  if (__sanitizer_set_report_fd == nullptr || __sanitizer_set_death_callback == nullptr) return;
  const int fd = memfd_create("sanitizer reports", MFD_CLOEXEC);
  if (fd < 0) return;
  kept_reports_fd.store(fd);
  __sanitizer_set_report_fd(own_report_fd(fd));
  void* global = reinterpret_cast<void*>(__sanitizer_set_report_fd);
  in_each_runtime("__sanitizer_set_report_fd", global, [fd](void* entry) {
    reinterpret_cast<void (*)(void*)>(entry)(own_report_fd(fd));
  });
}

RUNNER_END_NAMESPACE

// Called by a sanitizer runtime at the end of each report, on the reporting thread.
extern "C" void __sanitizer_report_error_summary(const char* summary) {
  using namespace runner;
  std::string_view text = summary != nullptr ? summary : "";
  if (text.starts_with(kSummaryPrefix)) text.remove_prefix(kSummaryPrefix.size());
  const std::size_t size = text.size() < sizeof summary_text ? text.size() : sizeof summary_text;
  std::memcpy(summary_text, text.data(), size);
  summary_size.store(size);
  // The runtime's own hook writes the line: so does this one, where its reports go.
  const int fd = kept_reports_fd.load();
  write_raw(fd >= 0 ? fd : STDERR_FILENO, summary != nullptr ? std::string_view(summary) : "");
  write_raw(fd >= 0 ? fd : STDERR_FILENO, "\n");
  const CheckContext* check = check_context_of_this_thread();
  summary_check.store(check);
  // A report outside any check is passed on at once: nothing else would show it.
  if (check == nullptr) write_raw(STDERR_FILENO, take_kept_reports());
}
