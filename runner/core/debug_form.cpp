#include "runner/debug_form.h"

#include "core/text.h"

RUNNER_BEGIN_NAMESPACE

std::string debug_text(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      // Valid multi-byte characters are kept; bytes that are not UTF-8 are shown as \xNN.
      std::size_t n = utf8_sequence_length(text.substr(i));
      if (n > 1) {
        out.append(text.substr(i, n));
        i += n - 1;
      } else {
        out += "\\x";
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 0xF]);
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += "\\x";
          out.push_back(hex[b >> 4]);
          out.push_back(hex[b & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

RUNNER_END_NAMESPACE
