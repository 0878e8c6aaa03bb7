/*
 * Builds and formats IoError values: os stores the errno, a kind name from kind_of_errno and the
 * strerror text, while custom leaves the code at 0, which is how is_os tells the two apart;
 * on_file copies an error and adds the setting and path that debug appends.
 */
#include "core/io_error.h"

#include <cerrno>
#include <cstring>

#include "runner/debug_form.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// A lower-case name for the errno values an output path can meet.
std::string kind_of_errno(int code) {
  switch (code) {
    case EPIPE: return "broken_pipe";
    case ENOSPC: return "storage_full";
    case EACCES:
    case EPERM: return "permission_denied";
    case ENOENT: return "not_found";
    case EEXIST: return "already_exists";
    case EINTR: return "interrupted";
    case EAGAIN: return "would_block";
    case EINVAL: return "invalid_input";
    case EISDIR: return "is_a_directory";
    case ENOTDIR: return "not_a_directory";
    case EROFS: return "read_only_filesystem";
    case EBADF: return "bad_descriptor";
    case EIO: return "io";
    case EFBIG: return "file_too_large";
    // Unlisted errno values get "other"; the number itself is still kept and printed by debug and
    // display.
    default: return "other";
  }
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Only quotes and backslashes are escaped, so say "hi" prints as "say \"hi\""; newlines and
    // other characters pass through.
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace

IoError IoError::os(int code) {
  IoError e;
  e.code_ = code;
  e.kind_ = kind_of_errno(code);
  e.message_ = std::strerror(code);
  return e;
}

IoError IoError::custom(std::string kind, std::string message) {
  IoError e;
  e.kind_ = std::move(kind);
  e.message_ = std::move(message);
  return e;
}

IoError IoError::on_file(std::string setting, std::string path) const {
  IoError e = *this;
  e.setting_ = std::move(setting);
  e.path_ = std::move(path);
  return e;
}

std::string IoError::debug() const {
  std::string text = is_os()
                         ? "os error " + std::to_string(code_) + " (" + kind_ + "): " + quoted(message_)
                         : kind_ + ": " + quoted(message_);
  // Only an error passed through on_file has a setting.
  if (!setting_.empty()) text += " (" + setting_ + " " + debug_text(path_) + ")";
  return text;
}

std::string IoError::display() const {
  if (is_os()) return message_ + " (os error " + std::to_string(code_) + ")";
  return message_;
}

RUNNER_END_NAMESPACE
