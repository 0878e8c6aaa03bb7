#include "engine/fatal/main_stack_guard.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace runner {
namespace {

constexpr const char* kMaps =
    "55f16b4b6000-55f16b4c3000 r--p 00000000 fe:00 332835   /usr/bin/program\n"
    "7f3cb5e0c000-7f3cb5e1d000 rw-p 00000000 00:00 0 \n"
    "7ffc8a2e1000-7ffc8a302000 rw-p 00000000 00:00 0                          [stack]\n"
    "7ffc8a3b8000-7ffc8a3bc000 r--p 00000000 00:00 0                          [vvar]\n"
    "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]\n";

// The text arrives in reads of any size: a line split anywhere must give the same answer.
TEST(MapsScanner, FindsTheMappingAndTheOneBeforeItWhateverThePieces) {
  struct Case {
    std::uintptr_t address;
    bool found;
    std::uintptr_t end;
    std::uintptr_t previous_end;
  };
  const Case table[] = {
      {0x7ffc8a2f0000, true, 0x7ffc8a302000, 0x7f3cb5e1d000},
      {0x7ffc8a2e1000, true, 0x7ffc8a302000, 0x7f3cb5e1d000},  // first byte
      {0x55f16b4b7000, true, 0x55f16b4c3000, 0},               // first mapping listed
      {0xffffffffff600800, true, 0xffffffffff601000, 0x7ffc8a3bc000},
      {0x7ffc8a302000, false, 0, 0},  // a mapping's end is outside it
      {0x1000, false, 0, 0},
  };
  const std::string text = kMaps;
  for (const Case& c : table) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, text.size()}) {
      MapsScanner scanner(c.address);
      for (std::size_t at = 0; at < text.size(); at += piece) {
        scanner.feed(text.data() + at, std::min(piece, text.size() - at));
      }
      EXPECT_EQ(scanner.found(), c.found) << std::hex << c.address << " in pieces of " << piece;
      EXPECT_EQ(scanner.end(), c.end) << std::hex << c.address << " in pieces of " << piece;
      EXPECT_EQ(scanner.previous_end(), c.previous_end)
          << std::hex << c.address << " in pieces of " << piece;
    }
  }
}

TEST(MainStackLow, TheLimitBelowTheEndButNotBelowThePreviousMapping) {
  constexpr std::uintptr_t kEnd = 0x7ffc8a302000;
  constexpr std::uintptr_t kPrevious = 0x7f3cb5e1d000;
  constexpr std::uint64_t kMiB = 1 << 20;
  struct Case {
    std::uintptr_t previous_end;
    std::uint64_t limit;
    std::uintptr_t expected;
  };
  const Case table[] = {
      {kPrevious, 8 * kMiB, kEnd - 8 * kMiB},
      {kPrevious, 8 * kMiB + 100, kEnd - 8 * kMiB},  // the kernel grows it by whole pages
      {kPrevious, ~std::uint64_t{0}, kPrevious},     // unlimited
      {kEnd - 4 * kMiB, 8 * kMiB, kEnd - 4 * kMiB},  // another mapping in the way
      {0, ~std::uint64_t{0}, 0},
  };
  for (const Case& c : table) {
    EXPECT_EQ(main_stack_low(kEnd, c.previous_end, c.limit, 4096), c.expected)
        << std::hex << c.previous_end << " " << c.limit;
  }
}

// The live lookup agrees with the thread library's view of the main thread's stack (the unit
// tests run on the main thread).
TEST(MainStackLow, TheLiveLookupAgreesWithTheThreadLibrary) {
  ASSERT_EQ(syscall(SYS_gettid), getpid());
  pthread_attr_t attr;
  ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
  void* stack_address = nullptr;
  std::size_t stack_size = 0;
  pthread_attr_getstack(&attr, &stack_address, &stack_size);
  pthread_attr_destroy(&attr);
  int on_stack = 0;
  EXPECT_EQ(find_main_stack_low(reinterpret_cast<std::uintptr_t>(&on_stack)),
            reinterpret_cast<std::uintptr_t>(stack_address));
}

}  // namespace
}  // namespace runner
