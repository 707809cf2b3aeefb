/*
 * Cuts length-prefixed frames out of received stream bytes, writes such frames, and splits
 * WebSocket messages into lane and body. FrameReader holds the bytes and a position; next() passes
 * both to read_frame, which moves the position only past a whole frame. append() then erases what
 * lies before the position, so views handed out must be used before it runs.
 */
#include "ov_net/frame.hpp"

#include "ov_net/codec/read.hpp"

namespace ov_net::frame {

codec::Decoded<std::optional<std::span<const std::uint8_t>>> read_frame(std::span<const std::uint8_t> buffer,
                                                                        std::uint64_t& pos) {
  if (pos >= buffer.size()) return std::nullopt;
  codec::Cursor c(buffer.subspan(static_cast<std::size_t>(pos)));
  const auto len = codec::read_varint_u32(c);
  if (!len) {
    if (len.error() == codec::DecodeError::Truncated) return std::nullopt;  // the length is still arriving
    return std::unexpected(len.error());
  }
  // Checked before the wait below, so an oversized length fails at once instead of waiting for its
  // bytes.
  if (*len > kMaxFrameLen) return std::unexpected(codec::DecodeError::FrameTooLong);
  if (*len > c.remaining) return std::nullopt;
  const std::span<const std::uint8_t> message(c.ptr, *len);
  // In a buffer of 10 with a one-byte length of 3 at 4, 5 bytes remain after the length, giving 10
  // - 5 + 3 = 8.
  pos = buffer.size() - c.remaining + *len;
  return message;
}

bool write_frame(std::span<const std::uint8_t> message, codec::Bytes& out) {
  if (message.size() > kMaxFrameLen) return false;
  codec::write_varint_u32(out, static_cast<std::uint32_t>(message.size()));
  codec::write_raw(out, message);
  return true;
}

codec::Decoded<WsMessage> read_ws_message(std::span<const std::uint8_t> message) {
  if (message.empty()) return std::unexpected(codec::DecodeError::Truncated);
  if (message.size() > kMaxWsMessageLen) return std::unexpected(codec::DecodeError::FrameTooLong);
  if (message[0] > static_cast<std::uint8_t>(Lane::Reliable)) return std::unexpected(codec::DecodeError::BadTag);
  return WsMessage{static_cast<Lane>(message[0]), message.subspan(1)};
}

void FrameReader::append(std::span<const std::uint8_t> chunk) {
  // Drop the frames already handed out before growing, so the buffer stays near one frame's size.
  if (pos_ > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
  }
  buffer_.insert(buffer_.end(), chunk.begin(), chunk.end());
}

codec::Decoded<std::optional<std::span<const std::uint8_t>>> FrameReader::next() {
  return read_frame(buffer_, pos_);
}

}  // namespace ov_net::frame
