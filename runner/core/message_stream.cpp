/*
 * Collects the text streamed into a check's message: out creates an owned ostringstream on first
 * use, each put overload forwards one value to it, and take_note returns the text and deletes the
 * stream, so the next put starts a new one.
 */
#include "runner/message_stream.h"

#include <ostream>
#include <sstream>

RUNNER_BEGIN_NAMESPACE

std::ostream& detail::MessageStream::out() {
  if (out_ == nullptr) {
    out_ = new std::ostringstream;
    owned_ = true;
  }
  return *out_;
}

std::string detail::MessageStream::take_note() const {
  // Nothing streamed yet gives empty text; a stream without owned_ set is neither read nor
  // deleted.
  if (out_ == nullptr || !owned_) return {};
  auto* note = static_cast<std::ostringstream*>(out_);
  std::string text = note->str();
  delete note;
  // take_note is const, so out_ and owned_ have to be mutable for these resets.
  out_ = nullptr;
  owned_ = false;
  return text;
}

void detail::MessageStream::put(std::string_view text) { out() << text; }
void detail::MessageStream::put(const char* text) { out() << text; }
// Pointers to signed and unsigned char print as zero-terminated text, like const char*, not as
// addresses.
void detail::MessageStream::put(const signed char* text) { out() << text; }
void detail::MessageStream::put(const unsigned char* text) { out() << text; }
void detail::MessageStream::put(const void* address) { out() << address; }
void detail::MessageStream::put(std::nullptr_t) { out() << nullptr; }
void detail::MessageStream::put(bool value) { out() << value; }
void detail::MessageStream::put(char value) { out() << value; }
void detail::MessageStream::put(signed char value) { out() << value; }
void detail::MessageStream::put(unsigned char value) { out() << value; }
void detail::MessageStream::put(short value) { out() << value; }
void detail::MessageStream::put(unsigned short value) { out() << value; }
void detail::MessageStream::put(int value) { out() << value; }
void detail::MessageStream::put(unsigned value) { out() << value; }
void detail::MessageStream::put(long value) { out() << value; }
void detail::MessageStream::put(unsigned long value) { out() << value; }
void detail::MessageStream::put(long long value) { out() << value; }
void detail::MessageStream::put(unsigned long long value) { out() << value; }
void detail::MessageStream::put(float value) { out() << value; }
void detail::MessageStream::put(double value) { out() << value; }
void detail::MessageStream::put(long double value) { out() << value; }
// Manipulators such as std::hex stay in effect on the stream for the rest of the message.
void detail::MessageStream::put(std::ios_base& (*flags)(std::ios_base&)) { out() << flags; }

RUNNER_END_NAMESPACE
