/*
 * A ByteSink that appends each write to an in-memory string and never reports an error, so tests
 * can compare the exact bytes produced.
 */
#pragma once

#include <string>
#include <string_view>

#include "report/console_output.h"

namespace runner {

// Collects report bytes in memory.
class MemorySink final : public ByteSink {
 public:
  IoResult write(std::string_view bytes) override {
    bytes_.append(bytes);
    return {};
  }
  IoResult flush() override { return {}; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace runner
