/*
 * Parses a compiled terminal description into a TerminalDescription, from a file or from bytes
 * already in memory. Both entry points hand a ByteSource to parse, which reads through a Reader in
 * file order: the magic number, five size fields, names, flags, numbers, string offsets and the
 * string table. Each part is checked against the sizes the header declared and against the known
 * capability names. Malformed or short input ends in an error value, and the file source closes
 * its descriptor when destroyed.
 */
#include "report/terminfo/terminfo_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/text.h"
#include "report/terminfo/capability_names.h"

RUNNER_BEGIN_NAMESPACE
namespace {

// Octal constants: the first marks 2-byte number fields and the second 4-byte ones, and the error
// for any other magic prints it in octal to match.
constexpr std::uint16_t kLegacyMagic = 0432;
constexpr std::uint16_t kWideNumbersMagic = 01036;
// String offsets that mean a capability is absent (left out of the map) or present but empty.
constexpr std::uint16_t kAbsentString = 0xFFFF;
constexpr std::uint16_t kEmptyString = 0xFFFE;
constexpr std::size_t kBufferSize = 8192;

IoError invalid(std::string message) {
  return IoError::custom("invalid_data", std::move(message));
}

IoError early_end(std::string message) {
  return IoError::custom("unexpected_eof", std::move(message));
}

// Where the bytes come from: returns how many bytes were read, 0 at the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual IoValue<std::size_t> read_some(char* into, std::size_t size) = 0;
};

// Hands out the viewed bytes in order and returns 0 once they are used up; the viewed storage must
// outlive the source.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}

  IoValue<std::size_t> read_some(char* into, std::size_t size) override {
    std::size_t n = std::min(size, rest_.size());
    std::memcpy(into, rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view rest_;
};

// Owns the descriptor it is given and closes it on destruction, which is why copying is deleted.
class BufferedFile final : public ByteSource {
 public:
  explicit BufferedFile(int fd) : fd_(fd), buffer_(kBufferSize) {}
  ~BufferedFile() override { close(fd_); }
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  IoValue<std::size_t> read_some(char* into, std::size_t size) override {
    // The buffer is refilled only when empty. A read of 0 at end of file sets end_ to 0, so this
    // call returns 0 and signals the end.
    if (start_ == end_) {
      ssize_t n;
      do {
        n = ::read(fd_, buffer_.data(), buffer_.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) return IoError::os(errno);
      start_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    std::size_t n = std::min(size, end_ - start_);
    std::memcpy(into, buffer_.data() + start_, n);
    start_ += n;
    return n;
  }

 private:
  int fd_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source) {}

  // Fills `into` with up to `size` bytes; fewer only when the source ends.
  IoValue<std::size_t> fill(char* into, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
      auto n = source_.read_some(into + filled, size - filled);
      if (!n) return n.error();
      // A zero-byte read means the source has ended, so the loop stops short instead of spinning.
      if (n.value() == 0) break;
      filled += n.value();
    }
    return filled;
  }

  IoValue<std::string> read_up_to(std::size_t size) {
    std::string bytes(size, '\0');
    auto filled = fill(bytes.data(), size);
    if (!filled) return filled.error();
    bytes.resize(filled.value());
    return bytes;
  }

  IoValue<std::uint8_t> read_byte() {
    char byte;
    auto filled = fill(&byte, 1);
    if (!filled) return filled.error();
    if (filled.value() == 0) return early_end("end of file");
    return static_cast<std::uint8_t>(byte);
  }

  // A little-endian field of 2 or 4 bytes.
  IoValue<std::uint32_t> read_field(std::size_t width) {
    unsigned char bytes[4];
    auto filled = fill(reinterpret_cast<char*>(bytes), width);
    if (!filled) return filled.error();
    if (filled.value() < width) return early_end("failed to fill whole buffer");
    std::uint32_t value = 0;
    // Bytes are combined from last to first: bytes 0x1A then 0x01 give 0x011A, which is 282.
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
  }

 private:
  ByteSource& source_;
};

// Declares `var` from an IoValue expression and returns its error from the enclosing function on
// failure; callers then use var.value().
#define READ_OR_RETURN(var, expr) \
  auto var = (expr);              \
  if (!var) return var.error()

// A size field: -1 stands for 0, other negative values are refused.
IoValue<std::size_t> read_size(Reader& reader) {
  READ_OR_RETURN(raw, reader.read_field(2));
  // The field is taken as signed 16-bit: 0xFFFF is -1 and gives 0, 0xFFFE is -2 and is refused,
  // and 0x7FFF (32767) is the largest size accepted.
  auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw.value()));
  if (value == -1) return std::size_t{0};
  if (value < 0) return invalid("incompatible file: length fields must be  >= -1");
  return static_cast<std::size_t>(value);
}

std::string octal(std::uint32_t value) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + value % 8));
    value /= 8;
  } while (value != 0);
  return text;
}

std::vector<std::string> split_names(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = text.find('|', start);
    names.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return names;
}

IoValue<TerminalDescription> parse(ByteSource& source) {
  Reader reader(source);
  READ_OR_RETURN(magic, reader.read_field(2));
  if (magic.value() != kLegacyMagic && magic.value() != kWideNumbersMagic) {
    return invalid("invalid magic number, found " + octal(magic.value()));
  }
  const std::size_t number_width = magic.value() == kWideNumbersMagic ? 4 : 2;

  READ_OR_RETURN(names_size, read_size(reader));
  READ_OR_RETURN(flag_count, read_size(reader));
  READ_OR_RETURN(number_count, read_size(reader));
  READ_OR_RETURN(string_count, read_size(reader));
  READ_OR_RETURN(table_size, read_size(reader));

  // The names size counts the terminating NUL, so the names are read as size - 1 bytes and the NUL
  // is checked separately.
  if (names_size.value() == 0) {
    return invalid("incompatible file: names field must be at least 1 byte wide");
  }
  const auto flag_names = boolean_capability_names();
  const auto number_names = number_capability_names();
  const auto string_names = string_capability_names();
  // A count beyond the known names would index past the name tables when the entries are stored
  // below.
  if (flag_count.value() > flag_names.size()) {
    return invalid("incompatible file: more booleans than expected");
  }
  if (number_count.value() > number_names.size()) {
    return invalid("incompatible file: more numbers than expected");
  }
  if (string_count.value() > string_names.size()) {
    return invalid("incompatible file: more string offsets than expected");
  }

  TerminalDescription description;
  // A short read here is not reported at once; the source has ended, so the terminator read that
  // follows fails with unexpected_eof.
  READ_OR_RETURN(names, reader.read_up_to(names_size.value() - 1));
  if (!is_valid_utf8(names.value())) return invalid("input not utf-8");
  // Split at each '|': "a|b" gives two names, and text with no bar gives one.
  description.names = split_names(names.value());
  READ_OR_RETURN(terminator, reader.read_byte());
  if (terminator.value() != 0) {
    return invalid("incompatible file: missing null terminator for names section");
  }

  for (std::size_t i = 0; i < flag_count.value(); ++i) {
    READ_OR_RETURN(flag, reader.read_byte());
    // Only the byte 1 marks a flag as set; any other value leaves the flag out of the map.
    if (flag.value() == 1) description.flags.emplace(flag_names[i], true);
  }
  // The 12-byte header is even, so an odd count of name bytes plus flag bytes means one padding
  // byte. For example, 11 + 36 = 47, so one byte is skipped before the numbers.
  if ((names_size.value() + flag_count.value()) % 2 != 0) {
    auto padding = reader.read_byte();
    if (!padding) return padding.error();
  }

  // All bits set marks an absent number in either width.
  const std::uint32_t absent_number = number_width == 4 ? 0xFFFFFFFFu : 0xFFFFu;
  for (std::size_t i = 0; i < number_count.value(); ++i) {
    READ_OR_RETURN(number, reader.read_field(number_width));
    if (number.value() != absent_number)
      description.numbers.emplace(number_names[i], number.value());
  }

  // All offsets are read before the table because the table follows them in the file.
  if (string_count.value() != 0) {
    std::vector<std::uint16_t> offsets;
    offsets.reserve(string_count.value());
    for (std::size_t i = 0; i < string_count.value(); ++i) {
      READ_OR_RETURN(offset, reader.read_field(2));
      offsets.push_back(static_cast<std::uint16_t>(offset.value()));
    }
    READ_OR_RETURN(table, reader.read_up_to(table_size.value()));
    const std::string_view strings = table.value();
    if (strings.size() < table_size.value()) {
      return invalid("invalid file: string_table shorter than its declared size");
    }
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      const std::uint16_t offset = offsets[i];
      if (offset == kAbsentString) continue;
      if (offset == kEmptyString) {
        description.strings.emplace(string_names[i], std::string());
        continue;
      }
      // An offset equal to the table size passes this test but finds no NUL, and is refused just
      // below.
      if (offset > strings.size())
        return invalid("invalid file: string offset beyond string_table");
      // Each string runs from its offset to the next NUL, so strings may share bytes: offset 3 in
      // "ab\0cd\0" gives "cd".
      std::size_t end = strings.find('\0', offset);
      if (end == std::string_view::npos)
        return invalid("invalid file: missing NUL in string_table");
      description.strings.emplace(string_names[i],
                                  std::string(strings.substr(offset, end - offset)));
    }
  }
  return description;
}

#undef READ_OR_RETURN

}  // namespace

IoValue<TerminalDescription> read_terminal_description(const std::string& path) {
  int fd;
  do {
    // Opening a FIFO or a terminal device could wait for ever; without blocking it cannot.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return IoError::os(errno);
  // Wrapped immediately after opening so that every return below closes the descriptor.
  BufferedFile file(fd);
  struct stat status;
  if (::fstat(fd, &status) != 0) return IoError::os(errno);
  // Only a regular file has an end that reading is sure to reach.
  if (!S_ISREG(status.st_mode)) return invalid("not a regular file");
  return parse(file);
}

// Follows the same parsing path; input shorter than the header gives unexpected_eof.
IoValue<TerminalDescription> parse_terminal_description(std::string_view bytes) {
  MemorySource source(bytes);
  return parse(source);
}

RUNNER_END_NAMESPACE
