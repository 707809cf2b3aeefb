#include "ov_platform/storage/native.hpp"

#include "ov_base/log.hpp"
#include "ov_platform/internal/folders.hpp"
#include "ov_platform/internal/os_error.hpp"
#include "ov_platform/unique_fd.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace ov_platform::storage::native {
namespace {

constexpr std::string_view kTarget = "ov_platform::storage::native";

StorageError failed(std::string text) { return {StorageErrorKind::Failed, std::move(text)}; }

DataResult read_in(const std::filesystem::path& folder, const std::string& name) {
  // Only a plain file of the folder's own is read: a link is not followed (wherever it leads, it is no file
  // the game wrote), and a FIFO planted at the name opens without waiting for a writer, to be refused below.
  const int fd = ::open((folder / name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return DataResult(std::nullopt);
    return std::unexpected(failed(internal::os_error_text(errno)));
  }
  const UniqueFd file(fd);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(failed(internal::os_error_text(errno)));
  // A folder fails as its read would.
  if (S_ISDIR(status.st_mode)) return std::unexpected(failed(internal::os_error_text(EISDIR)));
  if (!S_ISREG(status.st_mode)) return std::unexpected(failed("not a regular file"));
  const auto too_large = [] { return std::unexpected(failed(fmt::format("larger than {} bytes", kLargestRead))); };
  if (static_cast<std::uint64_t>(status.st_size) > kLargestRead) return too_large();
  // One byte past the limit tells a file that grew since the check.
  auto bytes = internal::read_all(file.get(), kLargestRead + 1);
  if (!bytes) return std::unexpected(failed(internal::os_error_text(bytes.error())));
  if (bytes->size() > kLargestRead) return too_large();
  return DataResult(std::move(*bytes));
}

DoneResult write_in(const std::filesystem::path& folder, const std::string& name,
                    const std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(failed(internal::os_error_text(error)));

  // The temporary is always a new file: an earlier one, or a link planted at its name, is removed first
  // rather than written through (a link would carry the bytes to wherever it points), and one that appears
  // between the removal and the creation fails the write.
  const std::string temporary = (folder / ("." + name + ".tmp")).string();
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(failed(internal::os_error_text(errno)));
  }
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(failed(internal::os_error_text(errno)));
  UniqueFd file(fd);
  if (const auto written = internal::write_all(file.get(), bytes); !written) {
    if (written.error() == 0) return std::unexpected(failed("failed to write whole buffer"));
    return std::unexpected(failed(internal::os_error_text(written.error())));
  }
  if (::fsync(file.get()) != 0) return std::unexpected(failed(internal::os_error_text(errno)));
  if (const int closed = file.close(); closed != 0) return std::unexpected(failed(internal::os_error_text(closed)));
  if (::rename(temporary.c_str(), (folder / name).c_str()) != 0) {
    return std::unexpected(failed(internal::os_error_text(errno)));
  }
  // Make the rename itself durable; the content is already on the disk, so a failure here loses nothing
  // that a crash could not lose anyway.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

DoneResult remove_in(const std::filesystem::path& folder, const std::string& name) {
  if (::unlink((folder / name).c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return {};
  return std::unexpected(failed(internal::os_error_text(errno)));
}

void serve(internal::Receiver<StorageRequest> requests, const std::optional<std::filesystem::path>& folder) {
  const StorageError no_folder{StorageErrorKind::Unavailable, "no user data directory"};
  while (auto request = requests.recv()) {
    if (auto* read = std::get_if<ReadRequest>(&*request)) {
      complete_pending(std::move(read->reply), folder ? read_in(*folder, read->name) : std::unexpected(no_folder));
    } else if (auto* write = std::get_if<WriteRequest>(&*request)) {
      complete_pending(std::move(write->reply),
                       folder ? write_in(*folder, write->name, write->bytes) : std::unexpected(no_folder));
    } else if (auto* remove = std::get_if<RemoveRequest>(&*request)) {
      complete_pending(std::move(remove->reply),
                       folder ? remove_in(*folder, remove->name) : std::unexpected(no_folder));
    }
  }
}

const StorageError kThreadGone{StorageErrorKind::Unavailable, "the storage thread is gone"};

}  // namespace

std::optional<std::filesystem::path> data_folder() { return internal::xdg_folder("XDG_DATA_HOME", ".local/share"); }

bool is_valid_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (const char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Storage Storage::start() { return start_with(data_folder(), &internal::start_thread); }

Storage Storage::start_with(std::optional<std::filesystem::path> folder, internal::ThreadStarter starter) {
  auto [sender, receiver] = internal::make_channel<StorageRequest>();
  auto started = starter("ov-storage", [receiver = std::move(receiver), folder = std::move(folder)]() mutable {
    serve(std::move(receiver), folder);
  });
  if (!started) {
    ov_base::log(ov_base::LogLevel::Error, kTarget, "storage: no thread: {}", internal::os_error_text(started.error()));
  }
  return Storage(std::move(sender));
}

Pending<DataResult> Storage::read(std::string_view name) {
  auto slot = Pending<DataResult>::create();
  if (!is_valid_name(name)) {
    complete_pending(slot, std::unexpected(StorageError{StorageErrorKind::InvalidName, std::string(name)}));
    return slot;
  }
  if (!requests_.send(ReadRequest{std::string(name), slot})) {
    complete_pending(slot, std::unexpected(kThreadGone));
  }
  return slot;
}

Pending<DoneResult> Storage::write(std::string_view name, std::vector<std::uint8_t> bytes) {
  auto slot = Pending<DoneResult>::create();
  if (!is_valid_name(name)) {
    complete_pending(slot, std::unexpected(StorageError{StorageErrorKind::InvalidName, std::string(name)}));
    return slot;
  }
  if (!requests_.send(WriteRequest{std::string(name), std::move(bytes), slot})) {
    complete_pending(slot, std::unexpected(kThreadGone));
  }
  return slot;
}

Pending<DoneResult> Storage::remove(std::string_view name) {
  auto slot = Pending<DoneResult>::create();
  if (!is_valid_name(name)) {
    complete_pending(slot, std::unexpected(StorageError{StorageErrorKind::InvalidName, std::string(name)}));
    return slot;
  }
  if (!requests_.send(RemoveRequest{std::string(name), slot})) {
    complete_pending(slot, std::unexpected(kThreadGone));
  }
  return slot;
}

}  // namespace ov_platform::storage::native
