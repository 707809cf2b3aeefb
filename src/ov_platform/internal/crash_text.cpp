/*
 * Composes the crash text in one forward pass into the caller's buffer, using only views and fixed
 * local storage. The message is measured first, because its length is printed ahead of it.
 * Everything then goes through one TextWriter, whose character count covers the whole text, so a
 * long backtrace is what the limit cuts first.
 */
#include "ov_platform/internal/crash_text.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>
#include <limits>

namespace ov_platform::internal {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Appends bytes while counting characters; once the character limit is reached it takes no new character.
class TextWriter {
 public:
  explicit TextWriter(std::span<char> out) : out_(out) {}

  void put(char byte) {
    if (starts_character(byte)) {
      // Only the start of character 6001 sets the flag, so the continuation bytes of character
      // 6000 are still written and the cut never splits a character.
      if (chars_ == kCrashTextChars) full_ = true;
      if (!full_) ++chars_;
    }
    if (full_ || length_ == out_.size()) return;
    out_[length_++] = byte;
  }
  void put(std::string_view text) {
    for (const char byte : text) put(byte);
  }
  void put_one_line(std::string_view text) {
    for (const char byte : text) put(byte == '\r' || byte == '\n' ? ' ' : byte);
  }
  void put_u64(std::uint64_t value) {
    // The largest 64-bit value has 20 digits. They are produced lowest first and written in
    // reverse; the do loop makes zero print as "0".
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) put(digits[--count]);
  }
  std::size_t length() const { return length_; }

 private:
  std::span<char> out_;
  std::size_t length_ = 0;
  std::size_t chars_ = 0;
  bool full_ = false;
};

std::uint64_t whole_seconds(double seconds) {
  const double rounded = ov_base::round_half_even(seconds);
  // Written as a negation so that NaN also gives 0.
  if (!(rounded > 0.0)) return 0;
  // As a double this literal is 2^64, and converting a value that large to the integer type would
  // be undefined.
  if (rounded >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rounded);
}

}  // namespace

std::size_t compose_crash_text(const CrashFacts& facts, std::span<char> out) {
  // The message block: its first 500 characters.
  std::size_t message_bytes = 0;
  std::size_t message_chars = 0;
  // Stops on the first byte of character 501, leaving message_bytes at a character boundary.
  for (; message_bytes < facts.message.size(); ++message_bytes) {
    if (starts_character(facts.message[message_bytes])) {
      if (message_chars == kCrashMessageChars) break;
      ++message_chars;
    }
  }

  TextWriter text(out);
  text.put("version: ");
  text.put_one_line(facts.version);
  text.put("\ntime: ");
  text.put_u64(facts.time_seconds);
  text.put("\nuptime: ");
  text.put_u64(whole_seconds(facts.uptime_seconds));
  text.put("\nlocation: ");
  text.put_one_line(facts.location);
  text.put("\nmessageLength: ");
  // Counts characters after the cut, not bytes: a message of 700 characters prints 500.
  text.put_u64(message_chars);
  text.put('\n');
  // Finished lines already end in a line feed, so the one that follows makes the empty line before
  // the message, with or without them.
  text.put(facts.quality_lines);
  text.put('\n');
  text.put(facts.message.substr(0, message_bytes));
  text.put("\n\n");
  text.put(facts.backtrace);
  return text.length();
}

// Requires *length to be no greater than the size of out, since only equality stops the loop.
void append_one_line(std::span<char> out, std::size_t* length, std::string_view text) {
  for (const char byte : text) {
    if (*length == out.size()) return;
    out[(*length)++] = byte == '\r' || byte == '\n' ? ' ' : byte;
  }
}

}  // namespace ov_platform::internal
