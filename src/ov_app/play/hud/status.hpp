// This file defines the HUD's status values and the online session's two status lines. Once a frame the play
// flow copies the camps' progress, the player's law view and position into `StatusValues`
// (`read_status`); the game step then builds the link line ("WebSocket · 13 ms", "Reconnecting…") and the
// vote line from the online session (`update_online_glue`). Offline there is no session: both lines stay
// empty and only the local clock moves.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/systems/law/view.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ov_app::play::hud::status {

// The status values the HUD reads every frame.
struct StatusValues {
  std::uint32_t camps_present = 0;  // 1 while the realm has camps
  std::uint32_t camps_cleared = 0;
  std::uint32_t enemies_killed = 0;
  std::uint8_t waves_phase = 2;  // 2: no attack waves in this game
  std::optional<ov_sim::systems::law::view::LawView> law{};  // the player's, replaced every frame
  std::array<double, 3> position{};
};

// Refreshes the values from the simulation world: the camps' counts, the law view (when the world keeps the
// law's records) and the player's position.
void read_status(StatusValues& values, const ov_ecs::World& sim, std::uint32_t player, std::array<double, 3> position);

// A vote to remove a member.
struct Vote {
  std::string name;
  std::uint64_t yes = 0;
  std::uint8_t voters = 0;
  std::uint32_t seconds = 0;
};

// What the lines read of an online session.
struct SessionView {
  std::uint8_t state = 0;       // 1 connected
  double round_trip = 0.0;      // seconds
  std::uint8_t link_phase = 0;  // 2 open
  std::uint8_t joined = 0;      // 1 once admitted
  std::uint8_t link_kind = 2;   // 0 WebTransport, 1 WebSocket, 2 connecting
  std::optional<Vote> vote{};
};

// The link line of a session.
std::string status_line(const SessionView& session);
// The vote line; empty without a vote.
std::string vote_line(const std::optional<Vote>& vote);

// The game step's online lines and clock.
struct OnlineLines {
  std::string status;
  std::string vote;
  double local_clock = 0.0;  // seconds, online or not
};

// One frame: the lines rebuilt from `session` (emptied without one) and the local clock advanced.
void update_online_glue(OnlineLines& lines, const SessionView* session, double dt);

}  // namespace ov_app::play::hud::status
