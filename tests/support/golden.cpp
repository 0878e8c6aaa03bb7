#include "support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "support/process.h"

namespace test_support {

std::string mask_times(const std::string& text) {
  static const std::regex run_time(R"(finished in [0-9]+\.[0-9]{2}s)");
  static const std::regex check_time(R"(<[0-9]+\.[0-9]{3}s>)");
  static const std::regex json_time(R"("exec_time": [0-9.]+)");
  static const std::regex xml_time(R"( time="[0-9.]+")");
  std::string s = std::regex_replace(text, run_time, "finished in <TIME>s");
  s = std::regex_replace(s, check_time, "<<TIME>s>");
  s = std::regex_replace(s, json_time, "\"exec_time\": <TIME>");
  s = std::regex_replace(s, xml_time, " time=\"<TIME>\"");
  // Thread identifiers in panic reports, and where this source tree happens to be checked out.
  static const std::regex thread_id(R"(thread '([^']*)' \([0-9]+\) panicked)");
  s = std::regex_replace(s, thread_id, "thread '$1' (<TID>) panicked");
  const std::string root = SOURCE_ROOT;
  for (std::size_t at = s.find(root); at != std::string::npos; at = s.find(root, at)) {
    s.replace(at, root.size(), "<SRC>");
  }
  // A compiler cache with a base directory makes source paths relative to the build folder.
  static const std::regex relative_source(R"((\.\./)+(tests|checks|runner)/)");
  s = std::regex_replace(s, relative_source, "<SRC>/$2/");
  return s;
}

std::string compare_golden(const std::string& name, const std::string& actual) {
  std::string path = std::string(GOLDEN_DIR) + "/" + name;
  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, actual);
    return {};
  }
  if (!std::filesystem::exists(path)) {
    return "golden file " + path + " is missing; run with UPDATE_GOLDEN=1 to create it";
  }
  std::string expected = read_file(path);
  if (expected == actual) return {};
  return "differs from golden file " + path + "\n--- expected ---\n" + expected +
         "\n--- actual ---\n" + actual;
}

}  // namespace test_support
