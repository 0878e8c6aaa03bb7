#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Processors this process may use: its affinity set (else the online count), limited by a
// control-group CPU quota when one applies; 1 when the system cannot tell. Found once per
// process.
std::size_t available_processors();

// The processor limit of a control-group CPU quota, read below `root` ("" for the real system):
// root/proc/self/mountinfo and root/proc/self/cgroup locate the group, whose cpu.max (and its
// ancestors', version 2) or cpu.cfs_quota_us and cpu.cfs_period_us (version 1) give the quota.
// A quota of q per period p allows q / p processors, rounded down, at least 1. Absent when no
// quota applies or none can be read.
std::optional<std::size_t> cgroup_cpu_limit(const std::string& root);

// One cpu.max text ("max 100000", "150000 100000"): the processor limit, absent for "max" or
// anything unreadable.
std::optional<std::size_t> cpu_limit_from_cpu_max(std::string_view text);

RUNNER_END_NAMESPACE
