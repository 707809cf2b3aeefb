/*
 * Words errno values as text and moves bytes through raw descriptors, handing each failure back as
 * a number. Opening and closing the file stays in read_file, which leaves the reading loop to
 * read_all.
 */
#include "ov_platform/internal/os_error.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ov_platform::internal {

std::string os_error_text(int code) {
  char buffer[256];
  // GNU strerror_r returns the message, which may or may not live in `buffer`.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", message, code);
}

std::string os_error_text(const std::error_code& error) { return os_error_text(error.value()); }

std::expected<std::vector<std::uint8_t>, int> read_file(const std::string& path, std::uint64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  // The result already holds any errno from the read, so the close below runs on success and
  // failure alike and cannot overwrite the error.
  auto bytes = read_all(fd, limit);
  ::close(fd);
  return bytes;
}

std::expected<std::vector<std::uint8_t>, int> read_all(int fd, std::uint64_t limit) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  while (bytes.size() < limit) {
    // Asking only for what is left keeps the result within the limit: with a limit of 100000, a
    // full first read of 65536 leaves 34464 for the second.
    const std::uint64_t want = std::min<std::uint64_t>(sizeof chunk, limit - bytes.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

std::expected<void, int> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    // A return of zero sets no errno, and repeating the call could loop without end.
    if (put == 0) return std::unexpected(0);
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return {};
}

}  // namespace ov_platform::internal
