#include "core/outcome.h"

#include "core/duration.h"

RUNNER_BEGIN_NAMESPACE

std::string measurement_summary(const BenchSamples& samples) {
  std::string text = format_number(samples.median) + " ns/iter (spread " +
                     format_number(samples.deviation) + " ns)";
  if (samples.mib_per_second != 0) {
    text += " = " + std::to_string(samples.mib_per_second) + " MiB/s";
  }
  return text;
}

RUNNER_END_NAMESPACE
