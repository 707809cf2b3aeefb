/*
 * Fills the HUD's status values from the simulation world and words the online session's link and
 * vote lines. `read_status` works on the world alone, while `update_online_glue` rebuilds both
 * lines from the session through `status_line` and `vote_line`. `waves_phase` is not written here.
 */
#include "ov_app/play/hud/status.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/records/fights.hpp"

#include <fmt/format.h>

namespace ov_app::play::hud::status {

void read_status(StatusValues& v, const ov_ecs::World& sim, std::uint32_t player, std::array<double, 3> position) {
  const auto* camps = sim.get_resource<ov_sim::systems::foes::camps::Camps>();
  v.camps_present = camps != nullptr && !camps->camps.empty() ? 1 : 0;
  // Without camps both counts return to 0, so figures from an earlier call do not linger.
  v.camps_cleared = v.camps_present == 1 ? camps->cleared : 0;
  v.enemies_killed = v.camps_present == 1 ? camps->killed : 0;
  v.law.reset();
  // A world without the law's records (the plain test worlds) has no law view to show.
  if (sim.get_resource<ov_sim::systems::law::Law>() != nullptr && sim.get_resource<ov_sim::ground::OpenDoors>() != nullptr &&
      sim.get_resource<ov_sim::systems::fighters::Fights>() != nullptr) {
    v.law = ov_sim::systems::law::view::law_view(sim, player);
  }
  v.position = position;
}

std::string status_line(const SessionView& s) {
  // Tested before the link kind: an admitted session in phase 0, 1, 3 or 4 is reconnecting
  // whatever its link, while a phase above 4 falls through to the lines below.
  if (s.joined == 1 && s.link_phase <= 4 && s.link_phase != 2) return "Reconnecting\u2026";
  if (s.link_kind == 2) return "Connecting\u2026";
  std::string line = s.link_kind == 0 ? "WebTransport" : "WebSocket";
  if (s.state == 1) {
    // 0.0125 s is 12.5 ms and rounds to 13. The clamp keeps negative or huge times within the
    // 32-bit cast.
    const double ms = std::clamp(ov_base::round_half_away(s.round_trip * 1000.0), 0.0, 4294967295.0);
    line += fmt::format(" \u00b7 {} ms", static_cast<std::uint32_t>(ms));
  }
  return line;
}

std::string vote_line(const std::optional<Vote>& vote) {
  if (!vote) return {};
  return fmt::format("Vote to remove {}: {} of {} yes \u00b7 {} s (the pause screen to vote)", vote->name, vote->yes,
                     vote->voters, vote->seconds);
}

void update_online_glue(OnlineLines& lines, const SessionView* session, double dt) {
  lines.status.clear();
  lines.vote.clear();
  if (session != nullptr) {
    lines.status = status_line(*session);
    lines.vote = vote_line(session->vote);
  }
  lines.local_clock += dt;
}

}  // namespace ov_app::play::hud::status
