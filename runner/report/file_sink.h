#pragma once

#include "core/output_file.h"
#include "report/console_output.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// Report bytes written to a file instead of standard output.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(OutputFile file) : file_(std::move(file)) {}
  IoResult write(std::string_view bytes) override { return file_.write(bytes); }
  IoResult flush() override { return {}; }
  // For a file made by OutputFile::create_replacing: puts the finished report in place.
  IoResult commit() { return file_.commit(); }

 private:
  OutputFile file_;
};

RUNNER_END_NAMESPACE
