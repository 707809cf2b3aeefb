#include "ov_app/online/servers.hpp"

#include <fmt/format.h>

namespace ov_app::online::game {

std::string_view default_game_host() {
  std::string_view base = OV_GAME_SERVICE_URL;
  const std::size_t scheme = base.find("://");
  if (scheme != std::string_view::npos) base.remove_prefix(scheme + 3);
  return base.substr(0, base.find('/'));
}

GameServers default_servers(std::string_view host) {
  return GameServers{.transport = fmt::format("https://{}:8792/engine/wt", host),
                     .socket = fmt::format("wss://{}/engine/ws", host),
                     .hashes = {},
                     .service = fmt::format("https://{}/engine/api", host)};
}

std::optional<GameServers> stand_in_servers(std::optional<std::string_view> socket,
                                            std::optional<std::string_view> service,
                                            std::optional<std::string_view> transport) {
  if (!socket || socket->empty()) return std::nullopt;
  GameServers servers = default_servers(default_game_host());
  // An absent transport becomes an empty string, not the built-in address, whereas an absent or
  // empty service keeps the default filled in above.
  servers.transport = transport ? std::string(*transport) : std::string();
  servers.socket = std::string(*socket);
  if (service && !service->empty()) servers.service = std::string(*service);
  return servers;
}

}  // namespace ov_app::online::game
