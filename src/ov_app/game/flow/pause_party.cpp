/*
 * Turns the party's state into what the pause menu and the HUD show of it: the menu's player rows,
 * the pause line, the paused text and the roster. Each function rebuilds its output from the
 * records passed in, so nothing carries over from an earlier call. The three that fill the HUD
 * share `hud.pause_members` as a working list: each clears it, writes one view per party member in
 * party order and hands it to a `hud_party` function. After a call the list therefore holds the
 * views of whichever ran last, with only the fields that one sets.
 */
#include "ov_app/game/flow/pause_party.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::play::pause_party {

namespace pause = ui::screens::pause;
namespace hud_party = play::hud::party;

// `sim` may be null, and the rows then keep their default title. The panel is emptied before the
// check for a welcomed session, so leaving a session also removes its rows, invite code and vote
// question.
void fill_pause_party(pause::PausePanel& panel, const online::game::OnlineSlot& online, const party::Party& party,
                      const ov_ecs::World* sim) {
  panel.players.clear();
  panel.invite_code.reset();
  panel.vote_question.reset();
  panel.may_vote = panel.is_host = panel.vote_out_allowed = panel.link_copied = false;
  const online::game::OnlineState* state = online.state.get();
  if (state == nullptr || !state->welcome) return;
  const online::game::OnlinePanel& record = online.panel;
  panel.invite_code = record.code;
  panel.vote_question = record.vote_prompt;
  panel.may_vote = record.may_vote != 0;
  panel.is_host = record.is_host != 0;
  panel.vote_out_allowed = record.kicks_by_vote != 0;
  panel.link_copied = record.link_copied != 0;
  const std::uint32_t own = state->session.own_id;
  // 0 stands for nobody holding the pause.
  const std::uint32_t holder = party.pause && party.pause->held ? party.pause->holder : 0;
  // Every member has his row, one whose knight the host has not yet placed (id 0) too: the others see him
  // in the game by his name before his knight comes.
  for (const party::PartyMember& m : party.members) {
    pause::PausePlayer p;
    p.name = m.name;
    if (sim != nullptr) p.title = party::member_title(*sim, m.sim_id);
    p.id = m.sim_id;
    // Members not yet placed share id 0, so the id alone can't tell them apart; without the zero
    // check an `own` of 0 would mark them all as the player.
    p.you = m.sim_id != 0 && m.sim_id == own;
    p.host = m.is_host != 0;
    p.away = m.reconnecting;
    p.paused = holder != 0 && holder == m.sim_id;
    p.speaking = m.speaking;
    p.chat_hidden = std::ranges::find(party.chat_hidden, m.sim_id) != party.chat_hidden.end();
    // A member without a voice setting keeps the row's default volume and silence.
    const auto voice = std::ranges::find(party.voice, m.sim_id, &party::VoiceSetting::id);
    if (voice != party.voice.end()) {
      p.volume = voice->gain;
      p.silenced = voice->muted == 1;
    }
    panel.players.push_back(std::move(p));
  }
}

// The party's pause record decides when there is one, even over `local_pause`. Without it, an
// offline game goes by `local_pause` with `player` as the pauser, and an online one stays
// unreported.
void fill_pause_line(play::hud::HudState& hud, const party::Party& party, bool online, bool local_pause,
                     std::uint32_t player) {
  std::uint8_t state = hud_party::kUnreported;
  std::uint32_t pauser = 0;
  if (party.pause) {
    state = party.pause->held ? hud_party::kPaused : hud_party::kRunning;
    pauser = party.pause->held ? party.pause->holder : 0;
  } else if (!online) {
    state = local_pause ? hud_party::kPaused : hud_party::kRunning;
    pauser = local_pause ? player : 0;
  }
  std::vector<hud_party::MemberView>& members = hud.pause_members;
  members.clear();
  for (const party::PartyMember& m : party.members) {
    members.push_back(hud_party::MemberView{.name = m.name, .id = m.sim_id, .flag_a = m.is_host});
  }
  // The host's notice is looked up only while the game runs; a paused or unreported state passes
  // none.
  const std::optional<std::string> notice =
      state == hud_party::kRunning ? party::host_pause_notice(party, player) : std::nullopt;
  hud.pause_line = hud_party::pause_line(members, state, pauser, player, notice);
  // The host (the first member whose first flag is set) may resume the pause another member holds.
  const auto host = std::ranges::find(party.members, std::uint8_t{1}, &party::PartyMember::is_host);
  // With the host as player 7, a pause held by 9 sets this; one held by 7 himself, or by id 0,
  // does not.
  hud.other_paused = host != party.members.end() && host->sim_id == player && state == hud_party::kPaused &&
                     pauser != 0 && pauser != player;
}

// Takes no local pause: without a party pause record the state stays unreported, with pauser 0.
void fill_paused_text(play::hud::HudState& hud, const party::Party& party, std::uint32_t player,
                      ov_platform::input::InputDevice device) {
  std::uint8_t state = hud_party::kUnreported;
  std::uint32_t pauser = 0;
  if (party.pause) {
    state = party.pause->held ? hud_party::kPaused : hud_party::kRunning;
    pauser = party.pause->held ? party.pause->holder : 0;
  }
  std::vector<hud_party::MemberView>& members = hud.pause_members;
  members.clear();
  // The host is the first member whose first flag is set, as the pause menu's offer takes him.
  const auto host = std::ranges::find(party.members, std::uint8_t{1}, &party::PartyMember::is_host);
  const party::PartyMember* host_member = host == party.members.end() ? nullptr : &*host;
  for (const party::PartyMember& m : party.members) {
    // The host is matched by address, so `m` must stay a reference into `party.members`. If two
    // members carry the flag, both get `flag_a` but only the first gets `host`.
    members.push_back(
        hud_party::MemberView{.name = m.name, .id = m.sim_id, .flag_a = m.is_host, .host = &m == host_member});
  }
  hud_party::paused_text(hud.paused, members, state, pauser, player, device);
}

void fill_roster(play::hud::HudState& hud, const party::Party& party, const ov_ecs::World& sim, std::uint32_t player) {
  std::vector<hud_party::MemberView>& members = hud.pause_members;
  members.clear();
  const auto host = std::ranges::find(party.members, std::uint8_t{1}, &party::PartyMember::is_host);
  const party::PartyMember* host_member = host == party.members.end() ? nullptr : &*host;
  for (const party::PartyMember& m : party.members) {
    // The roster's second flag marks a member the host has lost for now, as a dropped connection does here.
    hud_party::MemberView v{.name = m.name, .id = m.sim_id, .flag_a = m.is_host,
                            .absent = m.flag2 != 0 || m.reconnecting, .flag_b = m.flag3, .host = &m == host_member};
    v.title = party::member_title(sim, m.sim_id);
    // A knight not streamed in yet has none of these: he shows whole and up.
    if (const std::optional<ov_ecs::EntityRef> knight = ov_sim::find_entity(sim, m.sim_id)) {
      if (const auto* health = knight->get<ov_sim::components::Health>()) {
        // The share of full health, 30 of 120 giving 0.25. The floor keeps a maximum of 0 from
        // dividing by zero; the result isn't capped at 1.
        v.health = health->current / std::max(health->maximum, 1e-6);
      }
      if (const auto* mortal = knight->get<ov_sim::belongings::Mortal>()) v.revive = mortal->revive;
      if (const auto* combat = knight->get<ov_sim::fighting::Combat>()) v.life_state = combat->state;
    }
    members.push_back(v);
  }
  hud_party::roster(hud.roster, members, player);
}

}  // namespace ov_app::play::pause_party
