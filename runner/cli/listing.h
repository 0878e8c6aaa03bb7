#pragma once

#include <vector>

#include "core/io_error.h"
#include "core/run_options.h"
#include "runner/test_case.h"

namespace runner {

// Writes the selected cases through the discovery operations of the format's writer.
IoResult list_cases(const RunOptions& options, const std::vector<TestCase>& cases);

}  // namespace runner
