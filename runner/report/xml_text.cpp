#include "report/xml_text.h"

#include "core/text.h"

RUNNER_BEGIN_NAMESPACE
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool is_forbidden_control(unsigned char byte) {
  return byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos;
       at = text.find(from, start)) {
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::string xml_safe_text(std::string_view bytes) {
  const std::string decoded = utf8_lossy(bytes);
  std::string out;
  out.reserve(decoded.size());
  std::string_view rest = decoded;
  while (!rest.empty()) {
    const auto byte = static_cast<unsigned char>(rest.front());
    if (is_forbidden_control(byte)) {
      out.append(replacement);
      rest.remove_prefix(1);
      continue;
    }
    // U+FFFE and U+FFFF are the only non-characters XML 1.0 excludes that UTF-8 can carry here
    // (surrogates were already replaced by the decoding).
    if (rest.size() >= 3 && rest.substr(0, 2) == "\xEF\xBF" &&
        (rest[2] == '\xBE' || rest[2] == '\xBF')) {
      out.append(replacement);
      rest.remove_prefix(3);
      continue;
    }
    out.push_back(rest.front());
    rest.remove_prefix(1);
  }
  return out;
}

std::string xml_attribute_value(std::string_view bytes) {
  const std::string text = xml_safe_text(bytes);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&#x26;";
        break;
      case '<':
        out += "&#x3C;";
        break;
      case '"':
        out += "&#x22;";
        break;
      case '\n':
        out += "&#xA;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// Input bytes taken at a time: large enough that per-piece costs vanish, small enough to be
// nothing next to the output itself.
constexpr std::size_t kPiece = 64 * 1024;
// Size after which the whole form starts a new section.
constexpr std::size_t kSectionSize = 1024 * 1024;
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A cut before `at` splits no UTF-8 sequence (the decoding of each side is the decoding of the
// whole) and no "]]>" or "<?".
bool is_safe_cut(std::string_view bytes, std::size_t at) {
  return !is_continuation(bytes[at]) && bytes[at - 1] != ']' && bytes[at - 1] != '<';
}

// Length of the next piece: about kPiece bytes, more only when no safe cut comes sooner.
std::size_t piece_length(std::string_view bytes) {
  if (bytes.size() <= kPiece) return bytes.size();
  for (std::size_t at = kPiece; at > 0; --at) {
    if (is_safe_cut(bytes, at)) return at;
  }
  for (std::size_t at = kPiece + 1; at < bytes.size(); ++at) {
    if (is_safe_cut(bytes, at)) return at;
  }
  return bytes.size();
}

}  // namespace

IoResult write_character_data(std::string_view bytes, CdataForm form,
                              const std::function<IoResult(std::string_view)>& emit) {
  // Each line feed closes the open section, stands as a reference, and the next text opens a new
  // section. A section left empty between two adjacent line feeds is never opened; the first and
  // the last section always are, even when empty.
  bool open = true;
  std::string out = "<![CDATA[";
  std::size_t in_section = 0;  // bytes of the whole form's current section
  while (!bytes.empty()) {
    const std::size_t length = piece_length(bytes);
    std::string text =
        replace_all(xml_safe_text(bytes.substr(0, length)), "]]>", "]]]]><![CDATA[>");
    bytes.remove_prefix(length);
    if (form == CdataForm::whole) {
      // XML parsers limit the size of one text node (libxml2 refuses one over 10 MB unless told
      // otherwise), and they join adjacent sections into one node. About once a megabyte, the
      // first character of a piece (which starts at a safe cut) is written between two sections
      // as a character reference, which keeps the nodes apart and the text the same.
      const unsigned char first = text.empty() ? 0 : static_cast<unsigned char>(text.front());
      if (in_section >= kSectionSize && first != 0 && first < 0x80 && first != ']' &&
          first != '<') {
        out += "]]>&#x";
        out += kHexDigits[first >> 4];
        out += kHexDigits[first & 0xF];
        out += ";<![CDATA[";
        text.erase(0, 1);
        in_section = 0;
      }
      out += text;
      in_section += text.size();
    } else {
      text = replace_all(text, "<?", "<]]><![CDATA[?");
      std::size_t start = 0;
      while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view run =
            std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
        if (!run.empty()) {
          if (!open) out += "<![CDATA[";
          open = true;
          out += run;
        }
        if (end == std::string::npos) break;
        if (open) out += "]]>";
        open = false;
        out += "&#xA;";
        start = end + 1;
      }
    }
    RUNNER_TRY(emit(out));
    out.clear();
  }
  if (!open) out += "<![CDATA[";
  out += "]]>";
  return emit(out);
}

std::string xml_character_data(std::string_view bytes, CdataForm form) {
  std::string text;
  (void)write_character_data(bytes, form, [&text](std::string_view piece) -> IoResult {
    text += piece;
    return {};
  });
  return text;
}

RUNNER_END_NAMESPACE
