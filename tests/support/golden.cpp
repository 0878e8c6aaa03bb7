#include "support/golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <vector>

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

std::string same_columns(const std::string& text) {
#if defined(__clang__)
  static const std::regex column(R"((\.(cpp|h)):([0-9]+):[0-9]+)");
  return std::regex_replace(text, column, "$1:$3:<COL>");
#else
  return text;
#endif
}

std::string same_function_names(const std::string& text) {
#if defined(__clang__)
  static const std::regex unnamed(R"(\(anonymous namespace\)::(\w+)\([^()\n]*\))");
  return std::regex_replace(text, unnamed, "$1");
#else
  return text;
#endif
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
  if (same_function_names(same_columns(expected)) == same_function_names(same_columns(actual))) {
    return {};
  }
  return "differs from golden file (UPDATE_GOLDEN=1 rewrites it):\n" +
         unified_diff(expected, actual, path, "actual output");
}

namespace {

// The lines of `text`, each with its newline; a last line without one is marked.
std::vector<std::string> diff_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "\n\\ No newline at end of file\n");
      break;
    }
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

std::string hunk_range(std::size_t start, std::size_t count) {
  // An empty range names the line before it, as diff does.
  return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

}  // namespace

std::string unified_diff(const std::string& expected, const std::string& actual,
                         const std::string& expected_name, const std::string& actual_name) {
  if (expected == actual) return {};
  const std::vector<std::string> a = diff_lines(expected);
  const std::vector<std::string> b = diff_lines(actual);
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // Longest common subsequence from the back: lcs[i][j] covers a[i..] and b[j..]. Golden texts
  // are short, so the quadratic table is fine.
  std::vector<std::vector<std::size_t>> lcs(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  // The edit script: ' ' keeps, '-' removes a line of `expected`, '+' adds one of `actual`.
  struct Step {
    char kind;
    std::size_t a_line;
    std::size_t b_line;
  };
  std::vector<Step> steps;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      steps.push_back({' ', i++, j++});
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      steps.push_back({'-', i++, j});
    } else {
      steps.push_back({'+', i, j++});
    }
  }
  constexpr std::size_t kContext = 3;
  std::string out = "--- " + expected_name + "\n+++ " + actual_name + "\n";
  std::size_t s = 0;
  while (s < steps.size()) {
    if (steps[s].kind == ' ') {
      ++s;
      continue;
    }
    // A hunk: from kContext kept lines before this change to kContext after the last change
    // that is at most 2 * kContext kept lines from the one before it.
    const std::size_t first = s >= kContext ? s - kContext : 0;
    std::size_t last = s;
    std::size_t kept_run = 0;
    for (std::size_t k = s; k < steps.size(); ++k) {
      if (steps[k].kind == ' ') {
        if (++kept_run > 2 * kContext) break;
      } else {
        kept_run = 0;
        last = k;
      }
    }
    const std::size_t end = std::min(steps.size(), last + 1 + kContext);
    std::size_t a_count = 0;
    std::size_t b_count = 0;
    std::string body;
    for (std::size_t k = first; k < end; ++k) {
      const Step& step = steps[k];
      if (step.kind != '+') ++a_count;
      if (step.kind != '-') ++b_count;
      body += step.kind;
      body += step.kind == '+' ? b[step.b_line] : a[step.a_line];
    }
    out += "@@ -" + hunk_range(steps[first].a_line, a_count) + " +" +
           hunk_range(steps[first].b_line, b_count) + " @@\n" + body;
    s = end;
  }
  return out;
}

}  // namespace test_support
