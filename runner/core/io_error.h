#pragma once

#include <string>
#include <utility>
#include <variant>

#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// An output error: an operating-system error (errno) or one of our own with a kind and message.
class IoError {
 public:
  static IoError os(int code);
  static IoError custom(std::string kind, std::string message);

  bool is_os() const { return code_ != 0; }
  int code() const { return code_; }
  const std::string& kind() const { return kind_; }
  const std::string& message() const { return message_; }

  // The same error, naming the file it happened on: the setting or option that named the file
  // and its path.
  IoError on_file(std::string setting, std::string path) const;

  // `os error 32 (broken_pipe): "Broken pipe"` or `invalid_data: "message"`, followed by
  // ` (--logfile "/tmp/run.log")` for an error on a named file.
  std::string debug() const;
  // The message alone, with " (os error N)" for operating-system errors.
  std::string display() const;

 private:
  int code_ = 0;
  std::string kind_;
  std::string message_;
  std::string setting_;  // empty unless the error happened on a named file
  std::string path_;
};

// Success or an IoError.
class [[nodiscard]] IoResult {
 public:
  IoResult() = default;
  IoResult(IoError error) : error_(std::move(error)), failed_(true) {}  // NOLINT: implicit on purpose

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const IoError& error() const { return error_; }

 private:
  IoError error_;
  bool failed_ = false;
};

// A value or an IoError.
template <class T>
class [[nodiscard]] IoValue {
 public:
  IoValue(T value) : data_(std::move(value)) {}         // NOLINT: implicit on purpose
  IoValue(IoError error) : data_(std::move(error)) {}   // NOLINT: implicit on purpose

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(data_); }
  const T& value() const { return std::get<0>(data_); }
  const IoError& error() const { return std::get<1>(data_); }

 private:
  std::variant<T, IoError> data_;
};

// Returns early from the enclosing function when an IoResult-producing expression failed.
#define RUNNER_TRY(expr)                       \
  do {                                         \
    if (auto runner_try_ = (expr); !runner_try_.ok()) \
      return runner_try_.error();              \
  } while (0)

RUNNER_END_NAMESPACE
