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

std::string xml_character_data(std::string_view bytes) {
  std::string text = xml_safe_text(bytes);
  text = replace_all(text, "]]>", "]]]]><![CDATA[>");
  text = replace_all(text, "<?", "<]]><![CDATA[?");
  // Each line feed closes the section, stands as a reference and opens the next section. A
  // section left empty between two adjacent line feeds is dropped; the first and the last
  // section always stay, even when empty. Working line by line (rather than deleting every
  // "<![CDATA[]]>" afterwards) leaves such text in the output itself alone.
  std::string out = "<![CDATA[";
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    const std::string_view line =
        std::string_view(text).substr(start, last ? std::string::npos : end - start);
    if (!first) {
      out += "&#xA;";
      if (!line.empty() || last) out += "<![CDATA[";
    }
    out += line;
    if (first || !line.empty() || last) out += "]]>";
    if (last) break;
    first = false;
    start = end + 1;
  }
  return out;
}

RUNNER_END_NAMESPACE
