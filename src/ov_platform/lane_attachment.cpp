/*
 * Numbers attachments from one atomic counter and keeps each message's attachment list free of
 * repeated ids.
 */
#include "ov_platform/lane_attachment.hpp"

#include <algorithm>
#include <atomic>

namespace ov_platform {

std::uint32_t next_attachment_id() {
  static std::atomic<std::uint32_t> counter{1};
  // Relaxed order is enough: the atomic add alone keeps ids distinct, and no other data is
  // published through the counter.
  return counter.fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t LaneMessage::attach(std::shared_ptr<const LaneAttachment> attachment) {
  if (attachment == nullptr) ov_base::fatal("lane message given no attachment");
  // Read before the move below, which leaves `attachment` null.
  const std::uint32_t id = attachment->id();
  const bool carried = std::any_of(attachments.begin(), attachments.end(),
                                   [id](const std::shared_ptr<const LaneAttachment>& a) { return a->id() == id; });
  if (!carried) attachments.push_back(std::move(attachment));
  return id;
}

}  // namespace ov_platform
