/*
 * Writes and reads the binary records that tell a supervisor how a check ended its worker.
 * set_check_end_record_fd stores the pipe's descriptor together with its device and inode. Each
 * write first checks that the descriptor still names that same file. A record is laid out as
 * header, captured output, extra output, site lines and trailer. The reader checks each record's
 * header fields, sizes and trailer, and it stops at the first record that fails.
 * encode_check_end_record produces the same bytes from a record that was read back.
 */
#include "engine/fatal/check_end_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

RUNNER_BEGIN_NAMESPACE
namespace {

constexpr std::uint64_t kMagic = 0x31'64'6e'65'6b'63'68'63;  // "chckend1"
constexpr std::uint64_t kTrailerMix = 0x9e3779b97f4a7c15;
// Sent in place of the output when the capture cannot be held for this last report.
constexpr std::string_view kOutputInUse = "<the captured output is in use and cannot be shown>\n";

// -1 means records are off. Atomic, so a signal handler can read it without a lock.
std::atomic<int> record_fd{-1};
// Which pipe the descriptor is: a check may close it and open a file of its own under its number.
std::atomic<dev_t> record_device{0};
std::atomic<ino_t> record_inode{0};

std::uint64_t checksum_of(const CheckEndHeader& header) {
  // FNV-1a over the bytes before the checksum: enough to tell a record from stray bytes.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&header);
  std::uint64_t hash = 0xcbf29ce484222325;
  for (std::size_t i = 0; i < offsetof(CheckEndHeader, checksum); ++i) {
    hash = (hash ^ bytes[i]) * 0x100000001b3;
  }
  return hash;
}

CheckEndHeader make_header(std::uint64_t check, AbruptEnd end, bool started_thread, pid_t pid,
                           std::uint64_t output_size, std::uint32_t site_size) {
  CheckEndHeader header;
  header.magic = kMagic;
  header.check = check;
  header.output_size = output_size;
  header.pid = pid;
  header.code = end.code;
  header.kind = static_cast<std::uint8_t>(end.kind);
  header.started_thread = started_thread ? 1 : 0;
  header.site_size = site_size;
  // Computed last, once every field is set. It also covers the zeroed reserved bytes, so the
  // header bytes hash the same in writer and reader.
  header.checksum = checksum_of(header);
  return header;
}

// Retries after EINTR and continues after short writes. Any other error, or a write of zero bytes,
// drops the rest; the reader then finds the record torn.
void write_raw(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void set_check_end_record_fd(int fd) {
  struct stat status {};
  // When fstat fails, the previous device and inode stay, and a later write will refuse to use the
  // descriptor unless they match.
  if (fd >= 0 && fstat(fd, &status) == 0) {
    record_device.store(status.st_dev);
    record_inode.store(status.st_ino);
  }
  record_fd.store(fd);
}

bool check_end_records_on() { return record_fd.load() >= 0; }

void write_check_end_record(const CheckContext* check, AbruptEnd end, bool with_output,
                            std::string_view site, std::string_view more_output) {
  const int fd = record_fd.load();
  if (fd < 0) return;
  // A record is never written into another file; without it the worker's end still fails the
  // checks that were running.
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_dev != record_device.load() ||
      status.st_ino != record_inode.load()) {
    return;
  }
  std::string_view output;
  if (with_output && check != nullptr && check->capture()) {
    const std::string* captured = check->capture()->hold_for_last_report();
    output = captured == nullptr ? kOutputInUse : std::string_view(*captured);
  }
  // False for a null check. Otherwise it is true when the calling thread is not the one running
  // the check's body.
  const bool started = check != nullptr && !check->on_body_thread();
  const CheckEndHeader header = make_header(check != nullptr ? check->index() : kNoCheck, end,
                                            started, getpid(), output.size() + more_output.size(),
                                            static_cast<std::uint32_t>(site.size()));
  // The trailer is the header's checksum XORed with a fixed value, so a trailer never equals a
  // plain copy of the checksum.
  const std::uint64_t trailer = header.checksum ^ kTrailerMix;
  if (output.empty() && more_output.empty() && site.empty()) {
    // One write: a pipe keeps it whole beside other writers.
    char whole[sizeof header + sizeof trailer];
    std::memcpy(whole, &header, sizeof header);
    std::memcpy(whole + sizeof header, &trailer, sizeof trailer);
    write_raw(fd, whole, sizeof whole);
    return;
  }
  // These pieces go out in separate writes, so another writer's bytes may land between them; the
  // trailer check then rejects the record.
  write_raw(fd, &header, sizeof header);
  write_raw(fd, output.data(), output.size());
  write_raw(fd, more_output.data(), more_output.size());
  write_raw(fd, site.data(), site.size());
  write_raw(fd, &trailer, sizeof trailer);
}

std::vector<CheckEndRecord> read_check_end_records(std::string_view bytes, bool* torn) {
  std::vector<CheckEndRecord> records;
  if (torn != nullptr) *torn = false;
  while (!bytes.empty()) {
    CheckEndHeader header;
    std::uint64_t trailer = 0;
    bool whole = bytes.size() >= sizeof header;
    if (whole) std::memcpy(&header, bytes.data(), sizeof header);
    // Each size is checked against what is left after the ones before it. Because &&
    // short-circuits, no subtraction can underflow. Example: with 100 bytes, a 48-byte header,
    // output_size 30 and site_size 10 leave 12 bytes, which is enough for the 8-byte trailer.
    whole = whole && header.magic == kMagic && header.checksum == checksum_of(header) &&
            header.kind >= static_cast<std::uint8_t>(CheckEndKind::crash) &&
            header.kind <= static_cast<std::uint8_t>(CheckEndKind::crash_site) &&
            header.started_thread <= 1 &&
            header.output_size <= bytes.size() - sizeof header &&
            header.site_size <= bytes.size() - sizeof header - header.output_size &&
            bytes.size() - sizeof header - header.output_size - header.site_size >=
                sizeof trailer;
    const std::size_t body = whole ? header.output_size + header.site_size : 0;
    if (whole) {
      std::memcpy(&trailer, bytes.data() + sizeof header + body, sizeof trailer);
      whole = trailer == (header.checksum ^ kTrailerMix);
    }
    if (!whole) {
      if (torn != nullptr) *torn = true;
      break;
    }
    CheckEndRecord record;
    // kNoCheck is read back as an empty optional, which marks a failure outside any check.
    if (header.check != kNoCheck) record.check = header.check;
    record.end = AbruptEnd{static_cast<CheckEndKind>(header.kind), header.code};
    record.started_thread = header.started_thread == 1;
    record.pid = header.pid;
    record.output.assign(bytes.substr(sizeof header, header.output_size));
    record.site.assign(bytes.substr(sizeof header + header.output_size, header.site_size));
    records.push_back(std::move(record));
    // Moves on to the next record; in the example above that skips 48 + 40 + 8 = 96 bytes.
    bytes.remove_prefix(sizeof header + body + sizeof trailer);
  }
  return records;
}

std::string encode_check_end_record(const CheckEndRecord& record) {
  const CheckEndHeader header =
      make_header(record.check ? *record.check : kNoCheck, record.end, record.started_thread,
                  record.pid, record.output.size(), static_cast<std::uint32_t>(record.site.size()));
  const std::uint64_t trailer = header.checksum ^ kTrailerMix;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes += record.output;
  bytes += record.site;
  bytes.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
  return bytes;
}

RUNNER_END_NAMESPACE
