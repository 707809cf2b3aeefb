// This file defines the lanes messages travel on and how message boundaries are marked on the reliable
// lane: a frame is a u32 varint length, then that many message bytes, on the one reliable stream. On the
// latest lane every datagram is exactly one message and needs no frame. Over the WebSocket fallback each
// WebSocket message is one link message with its lane byte in front. Joining a message sent in parts is
// parts.hpp. The lanes themselves are ov_net/frame/lane.hpp.
#pragma once

#include "ov_net/codec/decode_error.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_net/frame/lane.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace ov_net::frame {

// The largest message a frame may hold; a longer announced length is `FrameTooLong`.
inline constexpr std::uint32_t kMaxFrameLen = 16384;
// The largest message the latest lane ever carries (a path's datagram limit is at most this).
inline constexpr std::uint32_t kMaxLatestLen = 1150;

// Reads the frame that starts at `pos` of the reliable stream's received bytes. Gives the frame's message
// bytes (a view into `buffer`) and moves `pos` past the frame; gives nothing, leaving `pos`, when the buffer
// does not yet hold the whole frame; fails with `BadVarint` or `FrameTooLong`, after which the stream cannot
// be read on.
codec::Decoded<std::optional<std::span<const std::uint8_t>>> read_frame(std::span<const std::uint8_t> buffer,
                                                                        std::uint64_t& pos);

// Appends the frame of `message` (its u32 varint length and its bytes) to the stream's send bytes. A message
// longer than kMaxFrameLen cannot be framed: nothing is written and the answer is false.
bool write_frame(std::span<const std::uint8_t> message, codec::Bytes& out);

// The most bytes one WebSocket message of the link holds: the lane byte and a largest reliable message.
inline constexpr std::uint32_t kMaxWsMessageLen = kMaxFrameLen + 1;

// One link message as the WebSocket carries it, split: its lane and its bytes (a view into the message).
struct WsMessage {
  Lane lane;
  std::span<const std::uint8_t> bytes;
};

// Splits one received WebSocket message into its lane byte and the message after it: an empty message is
// `Truncated`, one past kMaxWsMessageLen `FrameTooLong`, a lane byte above 1 `BadTag`. The latest lane's
// smaller limit is not checked here: it binds senders only.
codec::Decoded<WsMessage> read_ws_message(std::span<const std::uint8_t> message);

// Cuts the reliable stream into frames as its chunks arrive. Owned by the one task that reads the stream.
class FrameReader {
 public:
  // Appends a received chunk of the stream.
  void append(std::span<const std::uint8_t> chunk);
  // The next whole frame's message bytes (valid until the next call of either function), nothing while the
  // frame is still incomplete, or the error that ends the stream.
  codec::Decoded<std::optional<std::span<const std::uint8_t>>> next();
  // Received bytes not yet cut into frames.
  std::size_t buffered() const { return buffer_.size() - pos_; }

 private:
  codec::Bytes buffer_;
  std::uint64_t pos_ = 0;
};

}  // namespace ov_net::frame
