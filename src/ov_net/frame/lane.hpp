// This file defines the lanes messages travel on, `Lane`, on its own: the message coding binds each kind to a
// lane and the framing marks message boundaries per lane, and the coding sits below the framing (a frame's
// reader answers in the coding's `Decoded`). The framing itself is ov_net/frame.hpp.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_net::frame {

// The delivery a message travels on; its value is the lane byte of the WebSocket fallback.
enum class Lane : std::uint8_t {
  Latest = 0,    // unordered and lossy: each message is one datagram
  Reliable = 1,  // ordered and complete: messages travel in frames on one stream
};

// "Latest" or "Reliable".
std::string_view name(Lane lane);

}  // namespace ov_net::frame
