// This file defines `LaneAttachment`, a shared record that job-lane messages carry beside their bytes, and
// `LaneMessage`, what a lane's encoder makes of one job: the message bytes plus the attachments they name.
// A message refers to a shared record by its attachment id; the record travels once per message however
// often it is named, and the record itself is never copied (holders share it by reference count).
//
// Ids come from one process-wide counter shared by every lane, so two attachments made anywhere in the
// program never share an id (until the 32-bit counter wraps, which it does without a check).
//
// An attachment whose record has a wire form carries the operation that writes it (`make_written`), so that
// a message carried as bytes can send each attachment's body beside its own bytes; jobs that run in this
// process read the record itself and never call it.
#pragma once

#include "ov_base/fatal.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

namespace ov_platform {

// Takes the next id from the process-wide attachment counter: 1 for the first attachment of the process,
// then one more for each; wraps after 4,294,967,295. Safe from any thread.
std::uint32_t next_attachment_id();

// A shared, read-only record with the id that names it in lane messages. Make one with `make`; hold it as
// `std::shared_ptr<const LaneAttachment>`.
class LaneAttachment {
 public:
  // Wraps `data` (which must not be null) with a fresh attachment id and the flag set to 1.
  template <class T>
  static std::shared_ptr<const LaneAttachment> make(std::shared_ptr<const T> data) {
    if (data == nullptr) ov_base::fatal("lane attachment of no data");
    return std::shared_ptr<const LaneAttachment>(
        new LaneAttachment(std::move(data), &typeid(T), next_attachment_id(), nullptr));
  }

  // As `make`, for a record with a wire form: `Write` (a function `std::vector<std::uint8_t>(const T&)`)
  // gives the attachment's body, its record in the wire coding.
  template <auto Write, class T>
  static std::shared_ptr<const LaneAttachment> make_written(std::shared_ptr<const T> data) {
    if (data == nullptr) ov_base::fatal("lane attachment of no data");
    const BodyWriter write = [](const void* record) -> std::vector<std::uint8_t> {
      return Write(*static_cast<const T*>(record));
    };
    return std::shared_ptr<const LaneAttachment>(
        new LaneAttachment(std::move(data), &typeid(T), next_attachment_id(), write));
  }

  // The attached record as the type it was made with; asking for another type stops the program.
  template <class T>
  std::shared_ptr<const T> data() const {
    if (*type_ != typeid(T)) ov_base::fatal("lane attachment {} holds another type", id_);
    return std::static_pointer_cast<const T>(data_);
  }
  // As `data`, without taking a share: the record lives as long as the attachment. For readers asked each
  // frame, to whom a share cost two atomic counts for nothing.
  template <class T>
  const T* get() const {
    if (*type_ != typeid(T)) ov_base::fatal("lane attachment {} holds another type", id_);
    return static_cast<const T*>(data_.get());
  }

  std::uint32_t id() const { return id_; }
  // The body this attachment travels with when its message is carried as bytes: the record in its wire
  // coding, or none for a record made without a wire form (`make`).
  std::optional<std::vector<std::uint8_t>> body() const {
    if (write_ == nullptr) return std::nullopt;
    return write_(data_.get());
  }
  // Set to 1 when the attachment is made; kept for the lanes, not read by them.
  std::uint8_t flag() const { return flag_; }

 private:
  using BodyWriter = std::vector<std::uint8_t> (*)(const void*);

  LaneAttachment(std::shared_ptr<const void> data, const std::type_info* type, std::uint32_t id, BodyWriter write)
      : data_(std::move(data)), type_(type), write_(write), id_(id) {}

  std::shared_ptr<const void> data_;
  const std::type_info* type_;
  BodyWriter write_;  // null when the record has no wire form
  std::uint32_t id_;
  std::uint8_t flag_ = 1;
};

// One encoded job or result of a job lane: its wire bytes and the attachments its bytes name by id, each id
// at most once.
struct LaneMessage {
  std::vector<std::uint8_t> bytes;
  std::vector<std::shared_ptr<const LaneAttachment>> attachments;

  // Adds `attachment` unless an attachment of the same id is already carried; returns the id for the
  // message bytes to name it by.
  std::uint32_t attach(std::shared_ptr<const LaneAttachment> attachment);
};

}  // namespace ov_platform
