/*
 * Finds the lowest address the main thread's stack may grow to: find_main_stack_low streams
 * /proc/self/maps through a MapsScanner until the mapping holding a known stack address appears,
 * then main_stack_low subtracts the page-rounded stack limit from that mapping's end, without
 * going below the end of the mapping listed before it.
 */
#include "engine/fatal/main_stack_guard.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

RUNNER_BEGIN_NAMESPACE
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Parses one character at a time, so a line split across reads resumes mid-field. last_to_
// survives the newline reset, so it still holds the previous line's end.
bool MapsScanner::feed(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size && !found_; ++i) {
    char c = text[i];
    if (c == '\n') {
      from_ = to_ = 0;
      field_ = 0;
      continue;
    }
    if (field_ == 0) {
      if (c == '-') {
        field_ = 1;
      } else if (int digit = hex_digit(c); digit >= 0) {
        from_ = from_ * 16 + static_cast<std::uintptr_t>(digit);
      } else {
        field_ = 2;
      }
    } else if (field_ == 1) {
      if (int digit = hex_digit(c); digit >= 0) {
        to_ = to_ * 16 + static_cast<std::uintptr_t>(digit);
        continue;
      }
      field_ = 2;
      if (c != ' ') continue;
      if (from_ <= address_ && address_ < to_) {
        found_ = true;
        end_ = to_;
        previous_end_ = last_to_;
      }
      last_to_ = to_;
    }
  }
  return found_;
}

std::uintptr_t main_stack_low(std::uintptr_t end, std::uintptr_t previous_end,
                              std::uint64_t stack_limit, std::size_t page_size) {
  std::uint64_t limit = stack_limit & ~static_cast<std::uint64_t>(page_size - 1);
  // Example: end 0x7ffff000, previous_end 0x7f000000 and an 8 MiB limit give 0x7f7ff000. A limit
  // of at least the 0xfff000 gap returns previous_end.
  if (end <= previous_end || limit >= end - previous_end) return previous_end;
  return end - static_cast<std::uintptr_t>(limit);
}

std::uintptr_t find_main_stack_low(std::uintptr_t on_stack) {
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  MapsScanner scanner(on_stack);
  char buffer[2048];
  while (true) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Stops at end of file, on a read error, or once the mapping is found.
    if (got <= 0 || scanner.feed(buffer, static_cast<std::size_t>(got))) break;
  }
  close(fd);
  rlimit limit{};
  if (!scanner.found() || getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
  return main_stack_low(scanner.end(), scanner.previous_end(), limit.rlim_cur,
                        static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
}

RUNNER_END_NAMESPACE
