// This file defines `Storage`, the handle through which the game reads, writes and removes its own small
// files (settings, key bindings, the profile, account markers) in the user data folder,
// $XDG_DATA_HOME/Ombrevel (else ~/.local/share/Ombrevel). Every request is carried out on the handle's own
// `ov-storage` thread and answered through a `Pending`, so the frame never waits on the disk. Writes go to a
// temporary file that is flushed and renamed into place: a reader finds the whole old or the whole new file.
#pragma once

#include "ov_platform/internal/channel.hpp"
#include "ov_platform/internal/thread.hpp"
#include "ov_platform/pending.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_platform::storage::native {

// A request for the storage thread: read a file whole (answer: its bytes, or absent).
struct ReadRequest {
  std::string name;
  Pending<DataResult> reply;
};
// Replace a file's whole content with `bytes` (answer: success).
struct WriteRequest {
  std::string name;
  std::vector<std::uint8_t> bytes;
  Pending<DoneResult> reply;
};
// Remove a file (answer: success, also when it does not exist).
struct RemoveRequest {
  std::string name;
  Pending<DoneResult> reply;
};
using StorageRequest = std::variant<ReadRequest, WriteRequest, RemoveRequest>;

// The largest file a read takes; a larger one is a failed read ("larger than 16777216 bytes"). The game
// writes nothing near it: the settings and key files are a few KiB, and the largest, the profile, holds at
// most 5 knights and 3 worlds whose names a text field keeps within 65535 characters of at most 4 bytes, some
// 2 MiB in all. A larger file was not written by the game, and is refused rather than held in memory whole.
inline constexpr std::uint64_t kLargestRead = 16u << 20;

// The user data folder: "Ombrevel" inside $XDG_DATA_HOME, or inside $HOME/.local/share when XDG_DATA_HOME is
// unset, empty or relative. Nothing when neither gives an absolute folder. Computed on each call; nothing is
// created.
std::optional<std::filesystem::path> data_folder();

// True for a name that denotes a file directly inside the data folder: it does not begin with "." and holds
// only ASCII letters, ASCII digits, "-", "." and "_". The empty name is refused.
bool is_valid_name(std::string_view name);

// A handle to one storage thread; copies share the thread, which ends once the last copy is gone and the
// queued requests are done.
class Storage {
 public:
  // Starts a new `ov-storage` thread serving the data folder. Never fails: when the thread cannot start it
  // logs "storage: no thread: " and the reason at error level, and every request answers "the storage thread
  // is gone".
  static Storage start();
  // The same with the data folder and the thread starter given, for tests.
  static Storage start_with(std::optional<std::filesystem::path> folder, internal::ThreadStarter starter);

  // Reads the whole file: its bytes, or absent when it does not exist. Only a plain file of at most
  // `kLargestRead` bytes is read; a link, a FIFO or any other kind of file at the name is a failed read.
  Pending<DataResult> read(std::string_view name);
  // Replaces the whole file with `bytes` (a file of the user's alone, mode 0600), through a new temporary
  // file: whatever stood at the temporary's name before, a link too, is removed rather than written through.
  Pending<DoneResult> write(std::string_view name, std::vector<std::uint8_t> bytes);
  // Removes the file; a missing file counts as removed.
  Pending<DoneResult> remove(std::string_view name);

 private:
  explicit Storage(internal::Sender<StorageRequest> requests) : requests_(std::move(requests)) {}
  internal::Sender<StorageRequest> requests_;
};

}  // namespace ov_platform::storage::native

namespace ov_platform::storage {
using native::Storage;
}  // namespace ov_platform::storage
