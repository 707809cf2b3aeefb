/*
 * Polls storage handles without blocking: each function takes a handle's answer once and acts on
 * it there and then, because taking it consumes it.
 */
#include "ov_app/files/blob.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <span>
#include <utility>

namespace ov_app::blob {

using ov_base::LogLevel;

Taken blob_take(PendingRead& read) {
  if (!read.blob) return {};
  std::optional<ov_platform::DataResult> answer = read.blob->take();
  if (!answer) return {};
  // Released before the answer is examined, so a failure, a missing file and a text alike leave no
  // handle behind.
  read.blob.reset();
  if (!answer->has_value()) {
    ov_base::log(LogLevel::Warn, kLogTarget, "reading {}: {}", read.name, answer->error());
    return {Taken::Kind::NoText, {}};
  }
  std::optional<std::vector<std::uint8_t>>& bytes = **answer;
  if (!bytes) return {Taken::Kind::NoText, {}};
  return {Taken::Kind::Text, ov_base::from_utf8_lossy(std::span<const std::uint8_t>(*bytes))};
}

bool blob_is_pending(WriteBlob& write) {
  std::optional<ov_platform::DoneResult> answer = write.take();
  if (!answer) return true;
  if (!answer->has_value()) ov_base::log(LogLevel::Warn, kLogTarget, "saving settings: {}", answer->error());
  return false;
}

void retain_pending_blobs(std::vector<WriteBlob>& writes) {
  // The predicate consumes answers and may log, so a finished handle is erased in this same pass
  // and not polled again.
  std::erase_if(writes, [](WriteBlob& write) { return !blob_is_pending(write); });
}

}  // namespace ov_app::blob
