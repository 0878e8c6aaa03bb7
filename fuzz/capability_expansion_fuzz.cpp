// Expands arbitrary capability strings: the first bytes choose the parameters, the rest is the
// capability. Nothing may crash, trap on arithmetic, run out of memory, or expand past the bound.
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
  runner::Expansion expansion =
      runner::expand_capability(capability, std::span<const std::int32_t>(parameters, count));
  // No capability may expand past the bound, whatever it contains.
  if (expansion.bytes.size() > runner::kMaxExpansionLength) __builtin_trap();
  return 0;
}
