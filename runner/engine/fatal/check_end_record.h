#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/context/check_context.h"
#include "engine/fatal/check_end.h"
#include "runner/version.h"

RUNNER_BEGIN_NAMESPACE

// A process that runs checks for a supervisor tells it how a check ended the process (or failed
// late) in fixed-layout records on a pipe, never in text: a header, the check's captured output,
// then a trailer that repeats the header's checksum. Both ends are the same executable, so the
// layout is native. A crash's record holds the lines that say where it happened after the output.
// A record whose trailer is missing or wrong was torn and counts for nothing.
struct CheckEndHeader {
  std::uint64_t magic = 0;
  std::uint64_t check = 0;        // the check's number in the run, or kNoCheck
  std::uint64_t output_size = 0;  // bytes of captured output after the header
  std::int32_t pid = 0;           // the process that wrote it
  std::int32_t code = 0;
  std::uint8_t kind = 0;
  std::uint8_t started_thread = 0;
  std::uint8_t reserved[2] = {};
  std::uint32_t site_size = 0;  // bytes of the lines that say where a fault happened, after those
  std::uint64_t checksum = 0;  // of every field above
};
static_assert(sizeof(CheckEndHeader) == 48);

inline constexpr std::uint64_t kNoCheck = ~std::uint64_t{0};

// Records go to `fd` from now on instead of text to standard error; -1 turns them off.
void set_check_end_record_fd(int fd);
bool check_end_records_on();

// Writes one record for `check` (null: a failure outside any check) ended as `end` on the
// calling thread, with its captured output when `with_output` followed by `more_output`, and
// the lines of `site`. Safe in a signal handler.
void write_check_end_record(const CheckContext* check, AbruptEnd end, bool with_output,
                            std::string_view site = {}, std::string_view more_output = {});

// One record as read back.
struct CheckEndRecord {
  std::optional<std::size_t> check;
  AbruptEnd end;
  bool started_thread = false;
  pid_t pid = 0;
  std::string output;
  std::string site;  // where it crashed: whole lines, or empty
};

// The whole records at the start of `bytes`, in order; reading stops at the first one that is
// torn or malformed (`torn` says so).
std::vector<CheckEndRecord> read_check_end_records(std::string_view bytes, bool* torn = nullptr);

// The bytes of one record, as write_check_end_record writes them (for tests and tools).
std::string encode_check_end_record(const CheckEndRecord& record);

RUNNER_END_NAMESPACE
