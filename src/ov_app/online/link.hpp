// This file defines `GameLink`, the seam through which the online session drives its one connection to the
// game host: send, poll, close and the transport's kind. The game wraps the platform's `Link`
// (`wrap_link`); tests hand the session a scripted link (testing/scripted_link.hpp).
#pragma once

#include "ov_platform/net/link.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace ov_app::online {

using ov_net::frame::Lane;
using ov_platform::net::LinkEvent;

// The transport kinds a link reports: 0 WebTransport, 1 WebSocket, 2 not known yet.
inline constexpr std::uint8_t kKindUnknown = 2;

class GameLink {
 public:
  virtual ~GameLink() = default;  // dropping a link releases its transport
  // Queues one message; what cannot be sent is dropped.
  virtual void send(Lane lane, std::span<const std::uint8_t> bytes) = 0;
  // The next event, or nothing pending now.
  virtual std::optional<LinkEvent> poll() = 0;
  // Asks for an orderly close; only the first call counts.
  virtual void close(std::uint16_t code, std::string_view reason) = 0;
  // 0 WebTransport, 1 WebSocket, 2 until the link has opened.
  virtual std::uint8_t kind() const = 0;
};

// The game's link around the platform's.
std::unique_ptr<GameLink> wrap_link(ov_platform::net::Link link);

}  // namespace ov_app::online
