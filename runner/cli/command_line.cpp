// TEMPORARY placeholder until the command line lands: accepts no options.
#include "cli/command_line.h"

namespace runner {
ParseOutcome parse_command_line(const std::vector<std::string>& args) {
  RunOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) options.filters.push_back(args[i]);
  return options;
}
}  // namespace runner
