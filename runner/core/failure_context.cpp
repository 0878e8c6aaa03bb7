#include "core/failure_context.h"

#include <algorithm>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "core/sections.h"
#include "runner/context.h"

RUNNER_BEGIN_NAMESPACE
namespace {

thread_local const detail::ContextLine* innermost = nullptr;

// Lines of blocks that an exception left, innermost first, kept for the report at the boundary
// that catches it. Emptied as soon as the thread goes on normally.
thread_local std::vector<std::string> unwound;

thread_local bool reporting_escaped = false;

std::string text_of(const detail::ContextLine& line) {
  std::ostringstream out;
  try {
    line.write(out);
  } catch (...) {
    return "<a context line could not be written>";
  }
  return out.str();
}

std::string block(const std::vector<std::string>& outermost_first) {
  if (outermost_first.empty()) return {};
  std::string text = "context:\n";
  for (const std::string& line : outermost_first) {
    text += "  ";
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace

void detail::write_capture(std::ostream& out, std::string_view expression,
                           const std::string& value) {
  out << expression << " := " << value;
}

detail::ContextLine::ContextLine(Write write)
    : write_(write), outer_(innermost), exceptions_at_start_(std::uncaught_exceptions()) {
  innermost = this;
  if (!unwound.empty()) unwound.clear();
}

detail::ContextLine::~ContextLine() {
  innermost = outer_;
  if (std::uncaught_exceptions() > exceptions_at_start_) {
    // The values it shows are still alive here, and gone by the time the boundary reports.
    unwound.push_back(text_of(*this));
  } else if (!unwound.empty()) {
    unwound.clear();
  }
}

std::string failure_context_text() {
  std::string section = section_path_text(reporting_escaped);
  std::string text = section.empty() ? std::string() : "in section: " + section + "\n";
  std::vector<std::string> lines;
  if (reporting_escaped && innermost == nullptr) {
    lines.assign(unwound.rbegin(), unwound.rend());
    unwound.clear();
  } else {
    for (const detail::ContextLine* line = innermost; line != nullptr; line = line->outer()) {
      lines.push_back(text_of(*line));
    }
    std::reverse(lines.begin(), lines.end());
  }
  return text + block(lines);
}

EscapedReport::EscapedReport() {
  reporting_escaped = true;
}
EscapedReport::~EscapedReport() {
  reporting_escaped = false;
}

RUNNER_END_NAMESPACE
