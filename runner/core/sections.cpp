#include "core/sections.h"

#include <exception>
#include <set>
#include <string>
#include <vector>

#include "runner/section.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// One entered section (or the body itself, at the bottom) within the current pass.
struct Frame {
  std::string name;
  bool entered_child = false;  // a child was entered this pass: its siblings wait
  bool pending = false;        // something below is left for another pass
};

// The state below is only touched once a check on this thread has entered a section: the first
// touch of a thread-local with a destructor registers that destructor, which allocates, and a
// thread's first allocation makes the C library give it an arena of its own.
thread_local bool active = false;
thread_local bool used = false;
thread_local Frame root;
thread_local std::vector<Frame> frames;
thread_local std::set<std::string> done;  // paths of finished sections, names joined by '\n'
thread_local std::string unwound_path;

Frame& innermost() {
  return frames.empty() ? root : frames.back();
}

std::string key_of_path(std::string_view last) {
  std::string key;
  for (const Frame& frame : frames) {
    key += frame.name;
    key += '\n';
  }
  key += last;
  return key;
}

std::string shown_path() {
  std::string text;
  for (const Frame& frame : frames) {
    if (!text.empty()) text += " / ";
    text += frame.name;
  }
  return text;
}

}  // namespace

detail::Section::Section(std::string_view name) {
  if (!active) {
    entered_ = true;  // outside a check boundary (a thread the check started): a plain block
    return;
  }
  tracked_ = true;
  used = true;
  Frame& parent = innermost();
  if (done.count(key_of_path(name)) != 0) return;
  if (parent.entered_child) {
    parent.pending = true;
    return;
  }
  parent.entered_child = true;
  frames.push_back(Frame{std::string(name)});
  entered_ = true;
  exceptions_at_start_ = std::uncaught_exceptions();
}

detail::Section::~Section() {
  if (!tracked_ || !entered_) return;
  const bool unwinding = std::uncaught_exceptions() > exceptions_at_start_;
  if (unwinding && unwound_path.empty()) unwound_path = shown_path();
  Frame frame = std::move(frames.back());
  frames.pop_back();
  std::string key = key_of_path(frame.name);
  // A failure that passed through a child says nothing of the siblings not reached yet.
  bool left_over = frame.pending || (unwinding && frame.entered_child);
  if (left_over) {
    innermost().pending = true;
  } else {
    done.insert(std::move(key));
  }
}

void start_sections() {
  active = true;
  if (used) done.clear();
}

void begin_section_pass() {
  if (!used) return;
  root = Frame{};
  frames.clear();
  unwound_path.clear();
}

bool another_section_pass() {
  return used && root.pending;
}

void end_sections() {
  active = false;
  if (!used) return;
  frames.clear();
  done.clear();
}

std::string section_path_text(bool escaped) {
  if (!used) return {};
  if (escaped && frames.empty()) return unwound_path;
  return shown_path();
}

RUNNER_END_NAMESPACE
