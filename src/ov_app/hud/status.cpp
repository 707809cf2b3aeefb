/*
 * Reads the simulation world and an online session into plain values and text for the HUD, and
 * decides when a fallen party's game is over. A session is flattened by `session_view`, and
 * `update_online_glue` hands that view to `status_line` and `vote_line`. `party_down` and
 * `standing` supply the two flags of a `FallenWatch`, which `everyone_fallen_rule` weighs. Nothing
 * is kept here between frames: the lines, clock, party state and wipe timer belong to the caller.
 */
#include "ov_app/hud/status.hpp"

#include "ov_app/online/state.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/view/law.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_app::play::hud::status {

void read_status(StatusValues& v, const ov_ecs::World& sim, std::uint32_t player, std::array<double, 3> position) {
  const auto* camps = sim.get_resource<ov_sim::systems::foes::camps::Camps>();
  // An empty camp list counts the same as no resource, and both counts then go back to 0, so
  // numbers from an earlier frame can't linger.
  v.camps_present = camps != nullptr && !camps->camps.empty() ? 1 : 0;
  v.camps_cleared = v.camps_present == 1 ? camps->cleared : 0;
  v.enemies_killed = v.camps_present == 1 ? camps->killed : 0;
  // A world without the law's records (the plain test worlds) has no law view to show.
  v.law = ov_sim::view::player_law(sim, player);
  v.position = position;
}

std::string status_line(const SessionView& s) {
  // Tested before the link kind, because a welcomed session may have kind 2 while its link is
  // remade and must still read as reconnecting. Phase 5 (ended) fails `<= 4` and falls through to
  // the kind.
  if (s.joined == 1 && s.link_phase <= 4 && s.link_phase != 2) return "Reconnecting\u2026";
  if (s.link_kind == 2) return "Connecting\u2026";
  std::string line = s.link_kind == 0 ? "WebTransport" : "WebSocket";
  if (s.state == 1) {
    // Halves round up here: 0.0125 s is 12.5 and shows 13. The clamp must precede the cast, since
    // converting a double outside the `uint32_t` range is undefined.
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

SessionView session_view(const ov_app::online::game::OnlineState& online) {
  using ov_app::online::session::SessionState;
  // The session's states are numbered as the lines' link phases: open at 2, made again at 0, 1, 3 and 4.
  static_assert(static_cast<std::uint8_t>(SessionState::Open) == 0);
  static_assert(static_cast<std::uint8_t>(SessionState::Connecting) == 1);
  static_assert(static_cast<std::uint8_t>(SessionState::Live) == 2);
  static_assert(static_cast<std::uint8_t>(SessionState::Retry) == 3);
  static_assert(static_cast<std::uint8_t>(SessionState::Renewing) == 4);
  const ov_app::online::session::Session& s = online.session;
  SessionView view;
  view.state = s.state == SessionState::Live ? 1 : 0;
  view.round_trip = s.rtt_known ? s.rtt : 0.0;
  view.link_phase = static_cast<std::uint8_t>(s.state);
  view.joined = s.welcomed ? 1 : 0;
  view.link_kind = s.link_kind;
  if (online.vote) {
    const ov_net::codec::host::IdGroup& vote = *online.vote;
    // The group's general fields get their meaning here: `text2` is the member to remove and the
    // size of `first_ids` the yes count. `text1` and `second_ids` are not carried over.
    view.vote = Vote{.name = vote.text2, .yes = vote.first_ids.size(), .voters = vote.byte, .seconds = vote.number};
  }
  return view;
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

bool party_down(std::span<const ov_sim::events::Event> events) {
  return std::ranges::any_of(events, [](const ov_sim::events::Event& event) {
    return event.kind() == ov_sim::systems::acts::PartyDefeated::kKind;
  });
}

bool standing(const ov_ecs::World& sim, std::uint32_t player) {
  const std::optional<ov_ecs::EntityRef> entity = ov_sim::find_entity(sim, player);
  const auto* combat = entity ? entity->get<ov_sim::fighting::Combat>() : nullptr;
  // A missing entity and a missing fight record both arrive as null and count as not standing.
  return combat != nullptr && combat->state != ov_sim::fighting::kCombatDown &&
         combat->state != ov_sim::fighting::kCombatFallen;
}

bool everyone_fallen_rule(ov_app::party::PartyState& state, std::optional<double>& wipe_timer,
                          const FallenWatch& watch) {
  // The event is tested first, so it starts the timer even when the player still stands in that
  // frame; a later frame without the event can then cancel it.
  if (watch.party_down) {
    state = ov_app::party::PartyState::Fallen;
    wipe_timer = watch.clock;
  } else if (watch.standing && state != ov_app::party::PartyState::Normal) {
    state = ov_app::party::PartyState::Normal;
    wipe_timer.reset();
  }
  // The comparison is strict: a timer of 12 gives false at clock 20 and true at 20.001. The timer
  // isn't cleared on true, so later calls stay true until the player stands or a new event
  // restarts it.
  return wipe_timer && watch.clock - *wipe_timer > kWipeEnd;
}

}  // namespace ov_app::play::hud::status
