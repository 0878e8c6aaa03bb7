#pragma once

// The library's version; the build reads it from here, so the package and the headers agree.
#define RUNNER_VERSION_MAJOR 0
#define RUNNER_VERSION_MINOR 1
#define RUNNER_VERSION_PATCH 0

// Every name of the library lives in an inline namespace named after the releases it is
// compatible with, so objects built against one release and a library of another fail to link
// instead of misbehaving. Before 1.0 each minor release may break compatibility.
#define RUNNER_ABI_NAMESPACE v0_1

#define RUNNER_BEGIN_NAMESPACE \
  namespace runner {           \
  inline namespace RUNNER_ABI_NAMESPACE {
#define RUNNER_END_NAMESPACE \
  }                          \
  }
