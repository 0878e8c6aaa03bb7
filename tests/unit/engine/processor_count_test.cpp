/*
 * Tests the processor-count code at three levels: turning one cpu.max line into a whole-processor
 * limit, finding the limit for the current group from mountinfo and cgroup files under a given
 * root, and the live count. FakeRoot writes each case's files into a temporary tree, and
 * cgroup_cpu_limit is handed that tree's path as its root.
 */
#include "engine/run/processor_count.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace runner {
namespace {

namespace fs = std::filesystem;

// The limit is quota over period, rounded down and raised to at least 1: 150000/100000 gives 1,
// 50000/100000 gives 1, 400000/50000 gives 8. A "max" quota, empty or non-numeric fields and a
// zero period give no limit.
TEST(CpuMax, QuotaOverPeriodRoundedDownAtLeastOne) {
  const std::pair<const char*, std::optional<std::size_t>> table[] = {
      {"max 100000\n", std::nullopt}, {"200000 100000\n", 2},       {"150000 100000", 1},
      {"50000 100000\n", 1},          {"400000 50000\n", 8},        {"", std::nullopt},
      {"max", std::nullopt},          {"abc 100000", std::nullopt}, {"100000 0", std::nullopt},
  };
  for (const auto& [text, expected] : table) {
    EXPECT_EQ(cpu_limit_from_cpu_max(text), expected) << '"' << text << '"';
  }
}

// A fake system root: proc files and control-group files under a temporary folder.
class FakeRoot {
 public:
  // The folder name holds the pid. remove_all clears anything left there before each key, a path
  // relative to the root, is written with its parent folders created first.
  explicit FakeRoot(const std::map<std::string, std::string>& files)
      : root_(fs::temp_directory_path() / ("cgroup_root." + std::to_string(getpid()))) {
    fs::remove_all(root_);
    for (const auto& [path, text] : files) {
      fs::path full = root_ / path;
      fs::create_directories(full.parent_path());
      // The stream is a temporary, so it is closed and flushed at the end of this statement,
      // before the test reads the file.
      std::ofstream(full) << text;
    }
  }
  ~FakeRoot() { fs::remove_all(root_); }
  std::string path() const { return root_.string(); }

 private:
  fs::path root_;
};

// A proc mount and a cgroup2 mount at /sys/fs/cgroup whose root is /, so a group path maps
// directly beneath that folder.
constexpr const char* kV2Mount =
    "25 1 0:22 / /proc rw - proc proc rw\n"
    "31 22 0:28 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";

TEST(CgroupCpuLimit, FindsTheQuotaOfTheGroupAndItsAncestors) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::optional<std::size_t> expected;
  };
  // The smallest limit over the group and its ancestors wins. A mount root of /outer is stripped
  // from /outer/inner, so the file is looked up under /inner. For v1 the cpu hierarchy's group is
  // used: 250000/100000 gives 2, and a quota of -1 means no limit.
  const Case table[] = {
      {"v2, quota on the group",
       {{"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/work/job\n"},
        {"sys/fs/cgroup/work/job/cpu.max", "300000 100000\n"}},
       3},
      {"v2, smaller quota on an ancestor wins",
       {{"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/work/job\n"},
        {"sys/fs/cgroup/work/cpu.max", "100000 100000\n"},
        {"sys/fs/cgroup/work/job/cpu.max", "max 100000\n"}},
       1},
      {"v2, no quota anywhere",
       {{"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/work/job\n"},
        {"sys/fs/cgroup/work/job/cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2, mount showing only part of the hierarchy",
       {{"proc/self/mountinfo", "31 22 0:28 /outer /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
        {"proc/self/cgroup", "0::/outer/inner\n"},
        {"sys/fs/cgroup/inner/cpu.max", "200000 100000\n"}},
       2},
      {"v1 cpu hierarchy",
       {{"proc/self/mountinfo",
         "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
         "35 31 0:32 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"proc/self/cgroup", "4:memory:/other\n3:cpu,cpuacct:/box\n"},
        {"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "250000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1 without quota",
       {{"proc/self/mountinfo", "32 31 0:29 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"},
        {"proc/self/cgroup", "1:cpu:/\n"},
        {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"nothing mounted",
       {{"proc/self/mountinfo", ""}, {"proc/self/cgroup", "0::/\n"}},
       std::nullopt},
  };
  for (const Case& c : table) {
    // Each case gets a fresh tree, which is removed when root goes out of scope at the end of the
    // iteration.
    FakeRoot root(c.files);
    EXPECT_EQ(cgroup_cpu_limit(root.path()), c.expected) << c.what;
  }
}

TEST(AvailableProcessors, WithinTheAffinitySet) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Pid 0 reads the calling thread's mask. Only bounds are checked, since the live value depends
  // on the host.
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const std::size_t count = available_processors();
  EXPECT_GE(count, 1u);
  EXPECT_LE(count, static_cast<std::size_t>(CPU_COUNT(&set)));
}

}  // namespace
}  // namespace runner
