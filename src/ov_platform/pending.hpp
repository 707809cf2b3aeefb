// This file defines `Pending`, the one-shot answer of a worker thread: a small shared slot that the worker
// fills exactly once and that the requesting thread polls once per frame without ever waiting. Storage and
// the credential store answer through `Pending<DoneResult>` and `Pending<DataResult>`, whose error is a
// `StorageError`.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_platform {

// Why a storage or credential-store request failed.
enum class StorageErrorKind : std::uint8_t {
  InvalidName = 0,  // the file name was refused before anything was sent; `text` is the name
  Failed = 1,       // the operating system or the credential store refused the operation
  Unavailable = 2,  // the service cannot be reached at all (no folder, no thread, no credential store)
};

// The failure of a storage or credential-store request.
struct StorageError {
  StorageErrorKind kind;
  std::string text;

  friend bool operator==(const StorageError&, const StorageError&) = default;
};

// The display form used wherever the error is logged: "storage: \"a b\" is not a valid name",
// "storage: {text}" or "storage unavailable: {text}".
std::string to_string(const StorageError& error);

// The answer of an operation that produces nothing: success or the error.
using DoneResult = std::expected<void, StorageError>;

// The answer of an operation that produces bytes: the bytes, absent (no such file or entry, which is a
// success), or the error.
using DataResult = std::expected<std::optional<std::vector<std::uint8_t>>, StorageError>;

// A one-shot result slot shared by the requester and the request. Each copy is one holder; the slot is freed
// when the last holder is gone, whichever side that is.
template <class T>
class Pending {
 public:
  // A slot in the waiting state. Copy the handle into the request; keep the original to poll.
  static Pending create() { return Pending(std::make_shared<Slot>()); }

  // The value once the worker has answered, moved out; nothing while waiting. The value is given once: the
  // slot is waiting again afterwards, so the holder drops its handle after the first value.
  std::optional<T> take() {
    std::lock_guard lock(slot_->mutex);
    if (!slot_->state) return std::nullopt;
    std::optional<T> value(std::move(slot_->state));
    slot_->state.reset();
    return value;
  }

  // Stores the answer and releases the completer's holder. Called once per request by the worker, or by the
  // request function itself when it refuses the request before it reaches a worker.
  friend void complete_pending(Pending slot, T value) {
    std::lock_guard lock(slot.slot_->mutex);
    slot.slot_->state.emplace(std::move(value));
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<T> state;  // guarded by mutex; empty while waiting
  };
  explicit Pending(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}

  std::shared_ptr<Slot> slot_;
};

}  // namespace ov_platform

template <>
struct fmt::formatter<ov_platform::StorageError> : fmt::formatter<std::string_view> {
  auto format(const ov_platform::StorageError& error, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(ov_platform::to_string(error), context);
  }
};
