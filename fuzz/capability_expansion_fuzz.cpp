// Expands arbitrary capability strings: the first bytes choose the parameters, the rest is the
// capability. Nothing may crash, trap on arithmetic, or run out of memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "report/terminfo/capability_expansion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t parameters[9] = {};
  std::size_t count = 0;
  if (size > 0) {
    count = data[0] % 10;
    ++data;
    --size;
  }
  for (std::size_t i = 0; i < count && size >= 4; ++i) {
    std::memcpy(&parameters[i], data, 4);
    data += 4;
    size -= 4;
  }
  std::string_view capability(reinterpret_cast<const char*>(data), size);
  (void)runner::expand_capability(capability, std::span<const std::int32_t>(parameters, count));
  return 0;
}
