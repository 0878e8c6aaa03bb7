#include "engine/run/processor_count.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <vector>

RUNNER_BEGIN_NAMESPACE
namespace {

// With plain system calls: a file stream would set up a locale and a buffer for four short reads.
std::optional<std::string> read_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[4096];
  while (true) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::optional<std::int64_t> to_int(std::string_view text) {
  text = trim(text);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::optional<std::size_t> limit_from_quota(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  return std::max<std::size_t>(1, static_cast<std::size_t>(quota / period));
}

bool has_item(std::string_view list, std::string_view item) {
  for (std::string_view part : split(list, ',')) {
    if (part == item) return true;
  }
  return false;
}

// Where a control-group hierarchy is mounted: its mount point and the group its root shows.
struct Mount {
  std::string point;
  std::string root;
};

// version 2 when `controller` is empty, else the version 1 hierarchy holding that controller.
std::optional<Mount> find_mount(std::string_view mountinfo, std::string_view controller) {
  for (std::string_view line : split(mountinfo, '\n')) {
    std::vector<std::string_view> fields = split(line, ' ');
    auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
    std::string_view fs_type = dash[1];
    std::string_view super_options = dash[3];
    bool wanted = controller.empty() ? fs_type == "cgroup2"
                                     : fs_type == "cgroup" && has_item(super_options, controller);
    if (wanted) return Mount{std::string(fields[4]), std::string(fields[3])};
  }
  return std::nullopt;
}

// The group path of version 2 ("0::/path") or of the version 1 hierarchy holding `controller`.
std::optional<std::string> find_group(std::string_view cgroup, std::string_view controller) {
  for (std::string_view line : split(cgroup, '\n')) {
    std::size_t first = line.find(':');
    std::size_t second = line.find(':', first == std::string_view::npos ? 0 : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string_view path = line.substr(second + 1);
    bool wanted = controller.empty() ? line.substr(0, first) == "0" && controllers.empty()
                                     : has_item(controllers, controller);
    if (wanted) return std::string(path);
  }
  return std::nullopt;
}

// The group's directory under the mount; the mount may show only part of the hierarchy.
std::optional<std::string> group_directory(const Mount& mount, const std::string& group) {
  std::string relative = group;
  if (mount.root != "/") {
    if (group.compare(0, mount.root.size(), mount.root) != 0) return std::nullopt;
    relative = group.substr(mount.root.size());
  }
  if (relative == "/") relative.clear();
  if (mount.point == "/") return relative.empty() ? std::string("/") : relative;
  return mount.point + relative;
}

std::optional<std::size_t> v2_limit(const std::string& root, const std::string& mountinfo,
                                    const std::string& cgroup) {
  std::optional<Mount> mount = find_mount(mountinfo, "");
  std::optional<std::string> group = find_group(cgroup, "");
  if (!mount || !group) return std::nullopt;
  std::optional<std::string> dir = group_directory(*mount, *group);
  if (!dir) return std::nullopt;
  // A quota on any ancestor up to the mount point applies as well; the smallest one wins.
  std::optional<std::size_t> limit;
  std::string current = *dir;
  while (true) {
    if (auto text = read_file(root + current + "/cpu.max")) {
      if (auto found = cpu_limit_from_cpu_max(*text)) {
        limit = limit ? std::min(*limit, *found) : *found;
      }
    }
    if (current.size() <= mount->point.size()) break;
    current.resize(current.rfind('/'));
  }
  return limit;
}

std::optional<std::size_t> v1_limit(const std::string& root, const std::string& mountinfo,
                                    const std::string& cgroup) {
  std::optional<Mount> mount = find_mount(mountinfo, "cpu");
  std::optional<std::string> group = find_group(cgroup, "cpu");
  if (!mount || !group) return std::nullopt;
  std::optional<std::string> dir = group_directory(*mount, *group);
  if (!dir) return std::nullopt;
  auto quota = read_file(root + *dir + "/cpu.cfs_quota_us");
  auto period = read_file(root + *dir + "/cpu.cfs_period_us");
  if (!quota || !period) return std::nullopt;
  auto q = to_int(*quota);
  auto p = to_int(*period);
  if (!q || !p) return std::nullopt;
  return limit_from_quota(*q, *p);
}

}  // namespace

std::optional<std::size_t> cpu_limit_from_cpu_max(std::string_view text) {
  std::vector<std::string_view> parts = split(trim(text), ' ');
  if (parts.size() != 2 || parts[0] == "max") return std::nullopt;
  auto quota = to_int(parts[0]);
  auto period = to_int(parts[1]);
  if (!quota || !period) return std::nullopt;
  return limit_from_quota(*quota, *period);
}

std::optional<std::size_t> cgroup_cpu_limit(const std::string& root) {
  // The mount table is the long read; without a group that may hold a quota it is not needed.
  auto cgroup = read_file(root + "/proc/self/cgroup");
  if (!cgroup || (!find_group(*cgroup, "") && !find_group(*cgroup, "cpu"))) return std::nullopt;
  auto mountinfo = read_file(root + "/proc/self/mountinfo");
  if (!mountinfo) return std::nullopt;
  if (auto limit = v2_limit(root, *mountinfo, *cgroup)) return limit;
  return v1_limit(root, *mountinfo, *cgroup);
}

namespace {

std::size_t count_available_processors() {
  std::size_t count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    count = static_cast<std::size_t>(CPU_COUNT(&set));
  } else {
    // More processors than the fixed set holds, or no affinity support: the online count.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0) count = static_cast<std::size_t>(online);
  }
  if (count == 0) return 1;
  if (auto limit = cgroup_cpu_limit("")) count = std::min(count, *limit);
  return count;
}

}  // namespace

std::size_t available_processors() {
  // Asked for more than once per run, and finding the control group reads several files.
  static const std::size_t count = count_available_processors();
  return count;
}

RUNNER_END_NAMESPACE
