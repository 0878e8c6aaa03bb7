/*
 * Turns arbitrary bytes into JSON string literals: json_text first passes the bytes through
 * utf8_lossy, then append_json_escaped escapes them one byte at a time. Bytes from 0x80 up are
 * copied unchanged, so the multi-byte sequences of valid UTF-8 stay whole.
 */
#include "report/json_text.h"

#include "core/text.h"

RUNNER_BEGIN_NAMESPACE

void append_json_escaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case 0x22:
        out += "\\\"";
        break;
      case 0x5C:
        out += "\\\\";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u00";
          out += hex[byte >> 4];
          out += hex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
}

std::string json_text(std::string_view bytes) {
  std::string out = "\"";
  // A check can put any bytes into a name or message; the line must stay valid UTF-8 JSON.
  append_json_escaped(out, utf8_lossy(bytes));
  out += "\"";
  return out;
}

RUNNER_END_NAMESPACE
