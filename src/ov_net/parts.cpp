/*
 * Collects the parts of one message number at a time into slots and joins them in index order when
 * the last one arrives. Bits in received_ tell which slots hold parts of the current message, so a
 * new number only resets the bits and leaves old slot bytes to be overwritten.
 */
#include "ov_net/parts.hpp"

#include <bit>

namespace ov_net::parts {

std::optional<Joined> Parts::accept(const codec::host::SnapshotPart& part) {
  if (current_ && part.number < *current_) return std::nullopt;  // an abandoned message
  if (current_ && part.number == *current_) {
    // The third number is not compared: only the message number, count and second number bind parts.
    const bool seen = part.index < slots_.size() && (received_ >> part.index & 1) != 0;
    if (complete_ || part.count != count_ || part.second != second_ || seen) {
      return std::nullopt;
    }
  } else {
    current_ = part.number;
    second_ = part.second;
    third_ = part.third;
    count_ = part.count;
    received_ = 0;
    complete_ = false;
  }
  // Keeps the shift and slot access in range; a count of 0 ends here for any index.
  if (part.index >= count_ || part.index >= slots_.size()) return std::nullopt;
  received_ |= std::uint32_t{1} << part.index;
  slots_[part.index].assign(part.bytes.begin(), part.bytes.end());
  if (std::popcount(received_) < count_) return std::nullopt;
  complete_ = true;
  joined_.clear();
  for (std::uint8_t i = 0; i < count_; ++i) joined_.insert(joined_.end(), slots_[i].begin(), slots_[i].end());
  return Joined{joined_, *current_, second_, third_};
}

}  // namespace ov_net::parts
