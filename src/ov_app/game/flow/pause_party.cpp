#include "ov_app/game/flow/pause_party.hpp"

#include <algorithm>
#include <optional>

namespace ov_app::play::pause_party {

namespace pause = ui::screens::pause;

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
  const std::uint32_t holder = party.pause && party.pause->held ? party.pause->holder : 0;
  for (const party::PartyMember& m : party.members) {
    if (m.sim_id == 0) continue;
    pause::PausePlayer p;
    p.name = m.name;
    if (sim != nullptr) p.title = party::member_title(*sim, m.sim_id);
    p.id = m.sim_id;
    p.you = m.sim_id == own;
    p.host = m.is_host != 0;
    p.away = m.reconnecting;
    p.paused = holder != 0 && holder == m.sim_id;
    p.speaking = m.speaking;
    p.chat_hidden = std::ranges::find(party.chat_hidden, m.sim_id) != party.chat_hidden.end();
    const auto voice = std::ranges::find(party.voice, m.sim_id, &party::VoiceSetting::id);
    if (voice != party.voice.end()) {
      p.volume = voice->gain;
      p.silenced = voice->muted == 1;
    }
    panel.players.push_back(std::move(p));
  }
}

}  // namespace ov_app::play::pause_party
