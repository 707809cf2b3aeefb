/*
 * Builds the updater's error values, renders them as text and does the file work for reading and
 * deleting markers. A system failure becomes an OsError whose text is composed at once, and the
 * UpdateError factories fill just the fields that text() later reads for that kind. Both file
 * helpers treat a missing file as a normal outcome and report other failures through these types.
 */
#include "ov_update/error.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ov_update {

OsError OsError::from(std::error_code code) {
  // Only these two categories hold errno-style numbers, so only they get the suffix: ENOENT gives
  // "No such file or directory (os error 2)".
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return {code, fmt::format("{} (os error {})", code.message(), code.value())};
  }
  return {code, code.message()};
}

OsError OsError::from_errno(int error) { return from(std::error_code(error, std::system_category())); }

// Call this straight after the failing call, since any library call in between may overwrite
// errno.
OsError OsError::last() { return from_errno(errno); }

OsError OsError::invalid_data(std::string message) {
  return {std::make_error_code(std::errc::invalid_argument), std::move(message)};
}

OsError OsError::write_zero() { return {std::make_error_code(std::errc::io_error), "failed to write whole buffer"}; }

UpdateError UpdateError::unreadable(std::string message) {
  UpdateError error(Kind::Unreadable);
  error.detail_ = std::move(message);
  return error;
}

UpdateError UpdateError::unsafe_path(std::string path) {
  UpdateError error(Kind::UnsafePath);
  error.detail_ = std::move(path);
  return error;
}

UpdateError UpdateError::wrong_file(const std::filesystem::path& path) {
  UpdateError error(Kind::WrongFile);
  // The path is turned into text here, so the error stays printable even when the file name is not
  // valid UTF-8.
  error.detail_ = display(path);
  return error;
}

UpdateError UpdateError::not_newer(std::uint64_t new_version, std::uint64_t installed) {
  UpdateError error(Kind::NotNewer);
  error.new_version_ = new_version;
  error.old_version_ = installed;
  return error;
}

UpdateError UpdateError::rolled_back(std::uint64_t version) {
  UpdateError error(Kind::RolledBack);
  error.new_version_ = version;
  return error;
}

UpdateError UpdateError::io_text(std::string context, OsError os) {
  UpdateError error(Kind::Io);
  error.detail_ = std::move(context);
  error.os_ = std::move(os);
  return error;
}

UpdateError UpdateError::io(const std::filesystem::path& context, OsError os) {
  return io_text(display(context), std::move(os));
}

std::string UpdateError::text() const {
  switch (kind_) {
    case Kind::Signature: return "the manifest's signature is wrong";
    case Kind::Unreadable: return fmt::format("unreadable: {}", detail_);
    case Kind::UnsafePath: return fmt::format("unsafe path in the manifest: {}", detail_);
    case Kind::WrongFile: return fmt::format("{}: the size or SHA-256 is wrong", detail_);
    case Kind::NotNewer: return fmt::format("version {} is not newer than {}", new_version_, old_version_);
    case Kind::RolledBack: return fmt::format("version {} was rolled back: it did not start", new_version_);
    case Kind::Incomplete: return "not every file is in place";
    case Kind::Io: return fmt::format("{}: {}", detail_, os_.text);
  }
  // Reached only if kind_ holds a value outside the enum, as every enumerator returns above.
  ov_base::fatal("UpdateError with an unknown kind");
}

// Linux paths are plain bytes, so the conversion may be lossy: use the result for messages, not to
// open the file again.
std::string display(const std::filesystem::path& path) { return ov_base::from_utf8_lossy(path.native()); }

std::expected<std::optional<std::string>, OsError> read_marker_text(const std::filesystem::path& folder,
                                                                    std::string_view name) {
  const std::filesystem::path file = folder / name;
  // A plain open shares everything on Linux: it never keeps another process from replacing the marker.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOENT also covers a missing folder. The result is a success holding an empty optional,
    // which callers can tell from an empty marker.
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(OsError::from_errno(errno));
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal arrived before any byte was read, so the same read is tried again.
      if (errno == EINTR) continue;
      // Saved first because close may change errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(OsError::from_errno(error));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Checked only once the whole file is in, since a multi-byte character may straddle two reads.
  if (!ov_base::is_valid_utf8(text)) return std::unexpected(OsError::invalid_data("stream did not contain valid UTF-8"));
  return std::optional<std::string>(std::string(ov_base::trim(text)));
}

std::expected<void, UpdateError> remove_if_present(const std::filesystem::path& path) {
  // errno is consulted only when unlink has failed, so a stale value cannot matter.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(UpdateError::io(path, OsError::from_errno(errno)));
}

}  // namespace ov_update
