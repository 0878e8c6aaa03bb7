#pragma once

#include <string>

#include "core/io_error.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// `path` as seen from the current working directory, made absolute (not resolved further: links
// and ".." stay as given), so that a later change of directory cannot move it. An absolute or
// empty path is returned as it is.
IoValue<std::string> absolute_path(const std::string& path);

RUNNER_END_NAMESPACE
