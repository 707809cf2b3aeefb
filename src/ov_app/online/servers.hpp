// This file defines the game service's addresses an online game uses: the WebTransport host, the WebSocket
// the link falls back to, the certificate digests the WebTransport host may show and the web API's base.
#pragma once

#include "ov_platform/net/link.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::online::game {

// The game service's four addresses.
struct GameServers {
  std::string transport;  // the WebTransport host
  std::string socket;     // the WebSocket the link falls back to
  std::vector<ov_platform::net::CertHash> hashes;  // accepted certificate digests of the WebTransport host
  std::string service;    // the web API's base
};

// The built-in addresses on the game service's host `host` (a name, no scheme): port 8792 under "/engine/wt",
// the WebSocket under "/engine/ws", the web API under "/engine/api".
GameServers default_servers(std::string_view host);
// The host name of the built-in game service.
std::string_view default_game_host();

// The environment variables naming the WebSocket and WebTransport addresses of a local stand-in's game host
// (scripts/play sets them to tools/local_service's).
inline constexpr const char* kGameSocketVariable = "OV_GAME_SOCKET";
inline constexpr const char* kGameTransportVariable = "OV_GAME_TRANSPORT";

// The override for a stand-in whose game host listens at the WebSocket address `socket` and, when given, the
// WebTransport address `transport` (none: the link goes to the WebSocket at once), with the web API at
// `service` (none: the built-in one). None without a socket address.
std::optional<GameServers> stand_in_servers(std::optional<std::string_view> socket,
                                            std::optional<std::string_view> service,
                                            std::optional<std::string_view> transport = std::nullopt);

}  // namespace ov_app::online::game
