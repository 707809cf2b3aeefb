/*
 * Writes progress marks through the logger and copies formatted records to standard error and the
 * log file. `write_vectored` and `write_all` both go through `write`, which serves standard error
 * first and the file second; only the file's outcome decides what the caller gets back.
 */
#include "ov_platform/logging.hpp"

#include "ov_base/log.hpp"
#include "ov_platform/clock.hpp"
#include "ov_platform/internal/own_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace ov_platform {

void log_with_uptime(std::string_view text) {
  if (!ov_base::log_enabled(ov_base::LogLevel::Info, "ov_platform")) return;
  mark_start();
  ov_base::log(ov_base::LogLevel::Info, "ov_platform", "mark: {} at {:.2f} s", text, uptime());
}

std::expected<LogWriter, std::error_code> LogWriter::create(const std::filesystem::path& path) {
  // The log folder's files are known names: a link or a FIFO planted under one must not redirect the log.
  const int fd = internal::open_own_file(path.c_str());
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  return LogWriter(fd);
}

LogWriter::~LogWriter() {
  // A moved-from writer holds -1 and has nothing to close.
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::size_t, std::error_code> LogWriter::write(std::span<const std::uint8_t> bytes) {
  flockfile(stderr);
  if (!bytes.empty()) fwrite_unlocked(bytes.data(), 1, bytes.size(), stderr);
  fflush_unlocked(stderr);
  funlockfile(stderr);

  std::span<const std::uint8_t> left = bytes;
  // The system may accept only part of a record: if 30 of 42 bytes are taken, the next round
  // offers the remaining 12.
  while (!left.empty()) {
    const ssize_t put = ::write(fd_, left.data(), left.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    // A zero count sets no errno, and retrying it could loop for ever, so it ends the call with a
    // fixed error.
    if (put == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    left = left.subspan(static_cast<std::size_t>(put));
  }
  return bytes.size();
}

std::expected<std::size_t, std::error_code> LogWriter::write_vectored(
    std::span<const std::span<const std::uint8_t>> buffers) {
  for (const auto& buffer : buffers) {
    // Later buffers are left unwritten; the returned count covers this one alone, so the caller
    // can tell what remains.
    if (!buffer.empty()) return write(buffer);
  }
  return 0;
}

std::expected<void, std::error_code> LogWriter::write_all(std::span<const std::uint8_t> bytes) {
  if (auto written = write(bytes); !written) return std::unexpected(written.error());
  return {};
}

}  // namespace ov_platform
