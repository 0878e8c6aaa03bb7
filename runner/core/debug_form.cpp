/*
 * Writes values as debug text into a DebugOut that has limited room: quoted strings and characters
 * with escapes, numbers, addresses, raw object bytes, streamed values and duration units. Narrow
 * and wide texts are re-encoded as UTF-8, and invalid units, control characters and surrogates
 * become \x escapes. Text writers test out.full() between units. When a text is cut short, they
 * append its full length so the reader knows how much was lost. debug_text gives the uncut form of
 * one string.
 */
#include "runner/debug_form.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <variant>

#include "core/text.h"
#include "core/demangle.h"

RUNNER_BEGIN_NAMESPACE
namespace detail {
namespace {

// Indexed only by nibbles 0 to 15, so the string's terminating zero is never read.
constexpr char kHex[] = "0123456789abcdef";

void put_hex_byte(DebugOut& out, unsigned byte) {
  // High nibble first: byte 0xA7 writes 'a' and then '7'.
  out.put(kHex[(byte >> 4) & 0xF]);
  out.put(kHex[byte & 0xF]);
}

// "\x" and at least two hex digits.
void put_hex_escape(DebugOut& out, std::uint32_t value) {
  char digits[16];
  // Base 16 without leading zeros; a 32-bit value needs at most 8 of the 16 digits reserved.
  auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  out.put("\\x");
  // Pads single digits so 0x7 reads \x07, while larger values such as a surrogate 0xd800 keep all
  // their digits.
  if (end - digits < 2) out.put('0');
  out.put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void put_decimal(DebugOut& out, std::size_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// A character below 0x80 between `quote`s: backslash escapes for the quote, the backslash and
// control characters.
void put_ascii(DebugOut& out, char c, char quote) {
  // Named escapes are tried first, so '\n' and '\0' never reach the hex path below.
  switch (c) {
    case '\\':
      out.put("\\\\");
      return;
    case '\n':
      out.put("\\n");
      return;
    case '\r':
      out.put("\\r");
      return;
    case '\t':
      out.put("\\t");
      return;
    case '\0':
      out.put("\\0");
      return;
    default:
      break;
  }
  // Only the active quote is escaped, so an apostrophe inside a string or a double quote inside a
  // character stays bare.
  if (c == quote) {
    out.put('\\');
    out.put(c);
  } else if (c < 0x20 || c == 0x7F) {
    // Remaining control characters and DEL appear in hex; for example, 0x1B gives \x1b.
    put_hex_escape(out, static_cast<unsigned char>(c));
  } else {
    out.put(c);
  }
}

// Encodes by range. For example, U+00E9 gives 0xC3 0xA9, because 0xE9 >> 6 is 3 and 0xE9 & 0x3F is
// 0x29. Callers have already excluded surrogates and values above U+10FFFF.
void put_utf8(DebugOut& out, char32_t cp) {
  if (cp < 0x80) {
    out.put(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.put(static_cast<char>(0xC0 | (cp >> 6)));
    out.put(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.put(static_cast<char>(0xE0 | (cp >> 12)));
    out.put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.put(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.put(static_cast<char>(0xF0 | (cp >> 18)));
    out.put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.put(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// One code point of a wide text: printable ones in UTF-8, surrogates and values beyond
// Unicode as hex escapes.
void put_code_point(DebugOut& out, char32_t cp, char quote) {
  // ASCII takes the same escapes as narrow text, so the quote and control characters look alike in
  // both.
  if (cp < 0x80) {
    put_ascii(out, static_cast<char>(cp), quote);
  } else if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
    // These values have no UTF-8 form, so their number is shown instead.
    put_hex_escape(out, static_cast<std::uint32_t>(cp));
  } else {
    put_utf8(out, cp);
  }
}

void put_shortened(DebugOut& out, std::size_t length) {
  out.put("... (length ");
  put_decimal(out, length);
  out.put(')');
}

// Bytes of UTF-8 (or any bytes): valid multi-byte sequences kept, other high bytes as \xNN.
// Returns how many bytes were shown before the room ran out.
std::size_t put_utf8_units(DebugOut& out, std::string_view text, char quote) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Stopping here leaves i at the first unshown byte, which the caller compares with the size to
    // decide whether to add the length note.
    if (out.full()) return i;
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      put_ascii(out, text[i], quote);
      ++i;
      continue;
    }
    // A length above one means a whole multi-byte sequence starts here and is copied as it is;
    // otherwise the single high byte is escaped.
    std::size_t n = utf8_sequence_length(text.substr(i));
    if (n > 1) {
      out.put(text.substr(i, n));
      i += n;
    } else {
      put_hex_escape(out, b);
      ++i;
    }
  }
  return i;
}

void put_utf8_text(DebugOut& out, std::string_view prefix, std::string_view text) {
  out.put(prefix);
  out.put('"');
  std::size_t shown = put_utf8_units(out, text, '"');
  out.put('"');
  // The note gives the full size in bytes after the closing quote; for example, a 5000-byte text
  // that was cut ends with ... (length 5000).
  if (shown < text.size()) put_shortened(out, text.size());
}

template <class Unit>
char32_t unit_value(Unit u) {
  // Going through the unsigned type first stops a signed unit, such as a negative wchar_t, from
  // sign-extending into a huge code point.
  return static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(u));
}

// UTF-16 (pairs of surrogates joined) or UTF-32 code units.
template <class Unit>
void put_wide_text(DebugOut& out, std::string_view prefix, std::basic_string_view<Unit> text) {
  out.put(prefix);
  out.put('"');
  std::size_t i = 0;
  // Room is checked once per code point, not once per byte written.
  while (i < text.size() && !out.full()) {
    char32_t cp = unit_value(text[i]);
    ++i;
    // Only 2-byte units join surrogate pairs, including a 2-byte wchar_t; 4-byte units are taken
    // as code points directly.
    if constexpr (sizeof(Unit) == 2) {
      // A high surrogate with no low one after it stays unpaired, and put_code_point escapes it.
      if (cp >= 0xD800 && cp < 0xDC00 && i < text.size()) {
        char32_t low = unit_value(text[i]);
        if (low >= 0xDC00 && low < 0xE000) {
          // Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
    }
    put_code_point(out, cp, '"');
  }
  out.put('"');
  // The length in the note counts code units, not code points.
  if (i < text.size()) put_shortened(out, text.size());
}

template <class F>
void put_floating(DebugOut& out, F value) {
  // NaN is written without a sign, and infinities as inf or -inf.
  if (std::isnan(value)) {
    out.put("NaN");
  } else if (std::isinf(value)) {
    out.put(value < 0 ? "-inf" : "inf");
  } else {
    // Plain to_chars gives the shortest digits that read back to the same value, in fixed or
    // scientific form, whichever is shorter.
    char digits[128];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
}

}  // namespace

void DebugOut::put_cut(std::string_view piece) {
  // A piece that fits in room(), the part of the limit still unused, is kept whole.
  if (piece.size() <= room()) {
    text_ += piece;
    return;
  }
  // Cut at the start of a UTF-8 sequence so the text stays readable.
  std::size_t keep = room();
  while (keep > 0 && (static_cast<unsigned char>(piece[keep]) & 0xC0) == 0x80) --keep;
  text_ += piece.substr(0, keep);
  // The note gives the piece's full size in bytes.
  put_shortened(*this, piece.size());
}

void put_text(DebugOut& out, std::string_view text) {
  put_utf8_text(out, "", text);
}

void put_text(DebugOut& out, std::u8string_view text) {
  // char8_t data is read as plain bytes and shares the narrow path, with a u8 prefix.
  put_utf8_text(out, "u8",
                std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

void put_text(DebugOut& out, std::u16string_view text) {
  put_wide_text(out, "u", text);
}
void put_text(DebugOut& out, std::u32string_view text) {
  put_wide_text(out, "U", text);
}
void put_text(DebugOut& out, std::wstring_view text) {
  put_wide_text(out, "L", text);
}

void put_char(DebugOut& out, char c) {
  out.put('\'');
  // A single high char cannot hold a whole UTF-8 sequence, so it is always shown in hex, as in
  // '\xe9'.
  if (static_cast<unsigned char>(c) < 0x80) {
    put_ascii(out, c, '\'');
  } else {
    put_hex_escape(out, static_cast<unsigned char>(c));
  }
  out.put('\'');
}

// Small integers as often as characters: both forms.
void put_char(DebugOut& out, signed char c) {
  // Example: signed char 65 prints 'A' (65), and -1 prints '\xff' (-1).
  put_char(out, static_cast<char>(c));
  out.put(" (");
  put_signed(out, c);
  out.put(')');
}

void put_char(DebugOut& out, unsigned char c) {
  put_char(out, static_cast<char>(c));
  out.put(" (");
  put_unsigned(out, c);
  out.put(')');
}

void put_char(DebugOut& out, char8_t c) {
  out.put("u8");
  put_char(out, static_cast<char>(c));
}

void put_char(DebugOut& out, char16_t c) {
  out.put("u'");
  // A lone char16_t cannot pair, so a surrogate unit is shown as a hex escape.
  put_code_point(out, c, '\'');
  out.put('\'');
}

void put_char(DebugOut& out, char32_t c) {
  out.put("U'");
  put_code_point(out, c, '\'');
  out.put('\'');
}

void put_char(DebugOut& out, wchar_t c) {
  out.put("L'");
  put_code_point(out, unit_value(c), '\'');
  out.put('\'');
}

void put_signed(DebugOut& out, long long value) {
  // 24 characters hold the 20 of the longest 64-bit value, such as the minimum with its sign.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void put_unsigned(DebugOut& out, unsigned long long value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void put_float(DebugOut& out, float value) {
  put_floating(out, value);
}
void put_float(DebugOut& out, double value) {
  put_floating(out, value);
}
void put_float(DebugOut& out, long double value) {
  put_floating(out, value);
}

void put_address(DebugOut& out, std::uintptr_t address) {
  // A zero address reads nullptr rather than 0x0.
  if (address == 0) {
    out.put("nullptr");
    return;
  }
  char digits[24];
  // Lowercase hex without padding after the 0x.
  auto end = std::to_chars(digits, digits + sizeof digits, address, 16).ptr;
  out.put("0x");
  out.put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void put_bytes(DebugOut& out, const std::type_info& type, const void* object, std::size_t size) {
  // These two empty types show only their name. Any other object shows its demangled type, size
  // and raw bytes, for example <char, 1 byte: 41>.
  if (type == typeid(std::monostate)) {
    out.put("monostate");
    return;
  }
  if (type == typeid(std::nullopt_t)) {
    out.put("nullopt");
    return;
  }
  out.put('<');
  // put_cut keeps a long type name within the room.
  out.put_cut(demangled_name(type.name()));
  out.put(", ");
  put_decimal(out, size);
  out.put(size == 1 ? " byte:" : " bytes:");
  const auto* bytes = static_cast<const unsigned char*>(object);
  for (std::size_t i = 0; i < size; ++i) {
    // Checked before each byte; once the room is used up, ... ends the list, and the closing > is
    // still written.
    if (out.full()) {
      out.put(" ...");
      break;
    }
    out.put(' ');
    put_hex_byte(out, bytes[i]);
  }
  out.put('>');
}

void put_streamed(DebugOut& out, void (*write)(std::ostream&, const void*), const void* value) {
  // The function writes into a stream, and its whole text is then cut to the room, like a long
  // name.
  std::ostringstream stream;
  write(stream, value);
  out.put_cut(stream.str());
}

void put_elided(DebugOut& out, std::size_t count, bool known) {
  out.put("...");
  // When known is false, only the dots are written.
  if (known) {
    out.put(" (");
    put_decimal(out, count);
    out.put(count == 1 ? " element)" : " elements)");
  }
}

void put_duration_unit(DebugOut& out, std::intmax_t num, std::intmax_t den) {
  struct Unit {
    std::intmax_t num, den;
    const char* suffix;
  };
  static constexpr Unit units[] = {{1, 1000000000, "ns"}, {1, 1000000, "us"}, {1, 1000, "ms"},
                                   {1, 1, "s"},           {60, 1, "min"},     {3600, 1, "h"},
                                   {86400, 1, "d"}};
  // A period that matches a named unit gets its suffix; std::milli, for example, arrives as 1/1000
  // and prints ms.
  for (const Unit& unit : units) {
    if (unit.num == num && unit.den == den) {
      out.put(unit.suffix);
      return;
    }
  }
  // Other periods the way the standard's duration formatting writes them: 5[1/3]s.
  out.put('[');
  // For example, a period of 5/3 writes [5/3]s, and 2/1 writes [2]s.
  put_signed(out, num);
  if (den != 1) {
    out.put('/');
    put_signed(out, den);
  }
  out.put("]s");
}

}  // namespace detail

std::string debug_text(std::string_view text) {
  // A limit of the largest size_t means the text is never cut.
  detail::DebugOut out(std::numeric_limits<std::size_t>::max());
  detail::put_text(out, text);
  return out.take();
}

RUNNER_END_NAMESPACE
