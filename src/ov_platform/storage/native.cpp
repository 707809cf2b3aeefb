#include "ov_platform/storage/native.hpp"

#include "ov_base/log.hpp"
#include "ov_platform/internal/folders.hpp"
#include "ov_platform/internal/os_error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ov_platform::storage::native {
namespace {

constexpr std::string_view kTarget = "ov_platform::storage::native";

StorageError failed(std::string text) { return {StorageErrorKind::Failed, std::move(text)}; }

DataResult read_in(const std::filesystem::path& folder, const std::string& name) {
  auto bytes = internal::read_file((folder / name).string());
  if (bytes) return DataResult(std::move(*bytes));
  if (bytes.error() == ENOENT || bytes.error() == ENOTDIR) return DataResult(std::nullopt);
  return std::unexpected(failed(internal::os_error_text(bytes.error())));
}

DoneResult write_in(const std::filesystem::path& folder, const std::string& name,
                    const std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(failed(internal::os_error_text(error)));

  const std::string temporary = (folder / ("." + name + ".tmp")).string();
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(failed(internal::os_error_text(errno)));
  if (const auto written = internal::write_all(fd, bytes); !written) {
    ::close(fd);
    if (written.error() == 0) return std::unexpected(failed("failed to write whole buffer"));
    return std::unexpected(failed(internal::os_error_text(written.error())));
  }
  if (::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    return std::unexpected(failed(internal::os_error_text(code)));
  }
  if (::close(fd) != 0) return std::unexpected(failed(internal::os_error_text(errno)));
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
