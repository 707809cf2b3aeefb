// This file defines `OfflineSender`, the request sender of a client that must never reach the network: the
// play world's request client holds it until the application start builds its own client.
#pragma once

#include "ov_platform/net/web.hpp"

#include <string_view>

namespace ov_app::account {

// The text every request sent offline fails with.
inline constexpr std::string_view kOffline = "offline";

// A sender whose every request has already failed with "offline" when `send` returns; nothing is sent.
class OfflineSender final : public ov_platform::net::WebSender {
 public:
  ov_platform::Pending<ov_platform::net::WebResult> send(ov_platform::net::WebRequest request) override;
};

}  // namespace ov_app::account
