// This file defines the platform's logging helpers: progress marks that carry the uptime, and the sink that
// the application's logger writes its formatted records to (standard error and the log file at once).
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace ov_platform {

// Logs "mark: {text} at {uptime with two decimals} s" at info level under "ov_platform" ("mark: in game at
// 2.50 s"), marking the start instant first if needed. Does nothing, and marks nothing, when the logger does
// not admit the info level.
void log_with_uptime(std::string_view text);

// The byte sink of the logger: every record goes whole to standard error (under the stream's lock, so it
// never interleaves with other output there; failures ignored) and to the log file it owns. It keeps no
// buffer of its own; flushing does nothing.
class LogWriter {
 public:
  // Takes ownership of `fd`, a file open for writing.
  explicit LogWriter(int fd) : fd_(fd) {}
  // Creates the file at `path` empty (truncating an earlier one) and writes to it.
  static std::expected<LogWriter, std::error_code> create(const std::filesystem::path& path);

  LogWriter(LogWriter&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  LogWriter& operator=(LogWriter other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  LogWriter(const LogWriter&) = delete;
  ~LogWriter();

  // Writes the whole buffer to standard error and to the file; gives the buffer's length. A file write that
  // accepts no bytes fails with std::errc::io_error.
  std::expected<std::size_t, std::error_code> write(std::span<const std::uint8_t> bytes);
  std::expected<std::size_t, std::error_code> write(std::string_view text) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // Writes the first buffer that is not empty, as `write` does; 0 when all are empty.
  std::expected<std::size_t, std::error_code> write_vectored(std::span<const std::span<const std::uint8_t>> buffers);
  // Succeeds without doing anything: the file is not flushed to the disk.
  std::expected<void, std::error_code> flush() { return {}; }
  // Writes the whole buffer.
  std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes);
  // Formats with {fmt} and writes the result whole.
  template <class... Args>
  std::expected<void, std::error_code> write_fmt(fmt::format_string<Args...> format, Args&&... args) {
    const std::string text = fmt::format(format, std::forward<Args>(args)...);
    return write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

 private:
  int fd_;
};

}  // namespace ov_platform
