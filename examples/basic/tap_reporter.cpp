// A report format of one's own: the run in the Test Anything Protocol, written beside the
// console report to the file named by TAP_FILE (default: checks.tap).
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <runner/listener.h>

namespace {

class TapReporter : public runner::Listener {
 public:
  void on_run_start(const runner::RunStart& run) override {
    out_ << "TAP version 14\n1.." << run.selected << "\n";
  }

  void on_check_end(const runner::CheckEnd& check) override {
    using Outcome = runner::CheckEnd::Outcome;
    out_ << (check.outcome == Outcome::failed ? "not ok " : "ok ") << ++number_ << " - "
         << check.name;
    if (check.outcome == Outcome::ignored) out_ << " # SKIP " << check.message;
    out_ << "\n";
    if (check.outcome != Outcome::failed) return;
    out_ << "  ---\n  at: " << check.location.file << ":" << check.location.line << "\n";
    out_ << "  message: |\n";
    std::string_view rest = check.message;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      out_ << "    " << rest.substr(0, end) << "\n";
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    out_ << "  ...\n";
  }

 private:
  static const char* path() {
    const char* file = std::getenv("TAP_FILE");
    return file != nullptr ? file : "checks.tap";
  }

  std::ofstream out_{path()};
  int number_ = 0;
};

}  // namespace

RUNNER_LISTENER(TapReporter);
