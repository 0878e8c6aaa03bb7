#include "engine/run/thread_count.h"

#include <optional>
#include <string>
#include <variant>

#include "core/number.h"
#include "core/text.h"
#include "engine/run/processor_count.h"
#include "runner/panic.h"

RUNNER_BEGIN_NAMESPACE

std::size_t thread_count(const RunOptions& options) {
  if (options.test_threads) return *options.test_threads;
  if (std::optional<std::string> value = env_text("TEST_THREADS")) {
    auto parsed = parse_unsigned(*value);
    const auto* number = std::get_if<std::uint64_t>(&parsed);
    if (number == nullptr || *number == 0) {
      panic("TEST_THREADS is `" + *value + "`, should be a positive integer.");
    }
    return static_cast<std::size_t>(*number);
  }
  return available_processors();
}

RUNNER_END_NAMESPACE
