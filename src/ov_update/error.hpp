// This file defines `UpdateError`, the one error type of the self-updater's operations, and the two small
// file helpers the plan, the downloads and the version switch share: `read_marker_text` and
// `remove_if_present`. The update thread reads an error's kind to pick what the user is told, and its text
// for the log.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace ov_update {

// An operating-system failure as the updater reports it: the system's text, " (os error N)" when it has a
// number. Failures that are not the system's (a transport error, "more bytes than the manifest says") carry
// only their text.
struct OsError {
  std::error_code code;
  std::string text;

  static OsError from(std::error_code code);
  static OsError from_errno(int error);
  // The error `errno` holds now.
  static OsError last();
  // An invalid-data error with its own message ("current: 12a").
  static OsError invalid_data(std::string message);
  // The error of a write that accepted no byte.
  static OsError write_zero();
};

// What an operation of the updater failed with. Each kind decides the user's message (see the update thread);
// `text()` is the log's form.
class UpdateError {
 public:
  enum class Kind : std::uint8_t {
    Signature,   // the manifest's signature is wrong
    Unreadable,  // `detail`: the reader's message
    UnsafePath,  // `detail`: the path as written
    WrongFile,   // `detail`: the display of the file's path
    NotNewer,    // `new_version`, `old_version`
    RolledBack,  // `new_version`
    Incomplete,  // a step of the plan has not completed
    Io,          // `detail`: the context (a path's display, or "fetching {digest}"); `os`: the system's error
  };

  static UpdateError signature() { return UpdateError(Kind::Signature); }
  static UpdateError unreadable(std::string message);
  static UpdateError unsafe_path(std::string path);
  static UpdateError wrong_file(const std::filesystem::path& path);
  static UpdateError not_newer(std::uint64_t new_version, std::uint64_t installed);
  static UpdateError rolled_back(std::uint64_t version);
  static UpdateError incomplete() { return UpdateError(Kind::Incomplete); }
  // `Io` with a context that is not a path ("fetching {digest}").
  static UpdateError io_text(std::string context, OsError os);
  static UpdateError io(const std::filesystem::path& context, OsError os);

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  const OsError& os() const { return os_; }
  std::uint64_t new_version() const { return new_version_; }
  std::uint64_t old_version() const { return old_version_; }

  // The error's displayed text ("version 41 is not newer than 42").
  std::string text() const;

 private:
  explicit UpdateError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string detail_;
  OsError os_;
  std::uint64_t new_version_ = 0;
  std::uint64_t old_version_ = 0;
};

// The display text of a path, as error contexts and file errors carry it.
std::string display(const std::filesystem::path& path);

// Reads the marker file `name` in `folder`: nothing when it does not exist, else its text trimmed of Unicode
// white space at both ends (possibly empty). Content that is not UTF-8 is an invalid-data error.
std::expected<std::optional<std::string>, OsError> read_marker_text(const std::filesystem::path& folder,
                                                                    std::string_view name);

// Deletes the file at `path`; one that does not exist counts as deleted. Other failures are `Io` with the
// path's display as context.
std::expected<void, UpdateError> remove_if_present(const std::filesystem::path& path);

}  // namespace ov_update
