// This file defines the HUD's status values and the online glue's records. Once a frame the play flow copies
// the camps' progress, the player's law view and position into `StatusValues` (`read_status`); then, from the
// online game's session (`session_view`), it builds the link line ("WebSocket · 13 ms", "Reconnecting…") and
// the vote line and advances the local clock (`update_online_glue`), and runs the everyone-has-fallen rule
// over the party's state and the wipe timer (`everyone_fallen_rule`): the game ends 8 s after the last
// party-down event unless the player stands again before. Offline there is no session: both lines stay empty,
// the rule does not run and only the local clock moves.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/law.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_app::online::game {
struct OnlineState;
}  // namespace ov_app::online::game

namespace ov_app::party {
enum class PartyState : std::uint8_t;
}  // namespace ov_app::party

namespace ov_sim::events {
class Event;
}  // namespace ov_sim::events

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
  std::uint8_t link_phase = 0;  // 2 open; 0, 1, 3 and 4 while the link is being made again; 5 ended
  std::uint8_t joined = 0;      // 1 once admitted
  std::uint8_t link_kind = 2;   // 0 WebTransport, 1 WebSocket, 2 connecting
  std::optional<Vote> vote{};
};

// The view of an online game's session: connected (1) while live, the smoothed round trip (0 before the first
// pong), the session state's number as the link phase (Live is 2, the open link), joined once welcomed, the
// link's kind, and the vote the game runs: the member to remove, the yes votes, the voters and the seconds.
SessionView session_view(const ov_app::online::game::OnlineState& online);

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

// The everyone-has-fallen rule. An online game ends this long (online clock, seconds) after the last frame with
// a party-down event, with this notice.
inline constexpr double kWipeEnd = 8.0;
inline constexpr std::string_view kEveryoneFallen = "Everyone has fallen. The game is over.";

// Whether the simulation's events of the last step hold a party-down event (`PartyDefeated`, log kind 0x38).
bool party_down(std::span<const ov_sim::events::Event> events);
// Whether `player` stands: it has a fight record whose state is neither down (11) nor fallen (13).
bool standing(const ov_ecs::World& sim, std::uint32_t player);

// What the rule reads of one frame.
struct FallenWatch {
  bool party_down = false;  // `party_down` of the last step's events
  bool standing = false;    // `standing` of the player
  double clock = 0.0;       // the online clock
};

// One frame of the rule: a party-down event sets the party's state to everyone fallen and restarts the wipe
// timer at the clock; without one a standing player sets the state back to normal (when it is not) and clears
// the timer, a player who is down or fallen leaves both. True when the timer is more than 8 s old: the caller
// leaves the online game and clears the party with `kEveryoneFallen`.
bool everyone_fallen_rule(ov_app::party::PartyState& state, std::optional<double>& wipe_timer,
                          const FallenWatch& watch);

}  // namespace ov_app::play::hud::status
