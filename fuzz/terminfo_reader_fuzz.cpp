// Any byte string handed to the compiled-description reader must give a description or an
// error, without reading out of bounds; a description's strings must then expand safely too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/terminfo/capability_expansion.h"
#include "report/terminfo/terminfo_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto description = runner::parse_terminal_description(bytes);
  if (!description.ok()) return 0;
  const std::int32_t colour[] = {1};
  for (const auto& [name, value] : description.value().strings) {
    (void)name;
    (void)runner::expand_capability(value, colour);
  }
  return 0;
}
