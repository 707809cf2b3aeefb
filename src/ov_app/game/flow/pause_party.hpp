// This file defines `fill_pause_party`, which the menus run each frame to fill the pause screen's party record
// from the online game: the invite code, the host, vote and copied-link flags, and one row per member of the
// party with the local player's own choices for them, as the party keeps them (hidden chat, silenced voice,
// volume). A game played on this machine alone fills an empty record, so the pause screen shows no party, no
// invite line and no vote.
//
// `fill_pause_line` says, once a frame before the in-game menu runs, what the pause does to the world, and
// whether the host is shown another member's pause to resume; it is filled alone too (a local game's pause).
//
// `fill_paused_text` writes, once a frame in an online game, the HUD's text of another member's pause that holds
// the world, from which the HUD draws the pause banner and the play flow hit-tests its resume button.
//
//   fill_pause_party(menus.front.pause, game.online, party, &sim_world);
//   fill_pause_line(play.hud, party, game.online.state != nullptr, play.local_pause, host.player);
//   fill_paused_text(play.hud, party, host.player, device);
//
// `fill_roster` rebuilds, once a frame in an online game, the HUD's rows of the other members, with what the
// simulation shows of their knights (title, health, a teammate's revive, down or fallen).
//   fill_roster(play.hud, party, host.sim.world, host.player);
#pragma once

#include "ov_app/game/online_frame.hpp"
#include "ov_app/hud/hud_state.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/screens/pause/panel.hpp"
#include "ov_ecs/world.hpp"

namespace ov_app::play::pause_party {

// Writes the record's party fields (the key fields and the kept volume texts are left alone). `sim`, when
// given, is the world the members' titles are read from.
void fill_pause_party(ui::screens::pause::PausePanel& panel, const online::game::OnlineSlot& online,
                      const party::Party& party, const ov_ecs::World* sim);

// Writes `hud.pause_line` and `hud.other_paused` for `player` (the simulation host's player id). The pause
// state is the one the host reported to the party; an online game that has none yet is unreported (no line),
// and a local game, which has no host, is paused exactly while `local_pause` holds, by the player.
void fill_pause_line(play::hud::HudState& hud, const party::Party& party, bool online, bool local_pause,
                     std::uint32_t player);

// Writes `hud.paused` for `player` from the pause the host reported to the party: shown while another member's
// pause holds the world, with the resume offer worded for the party's host (the first member whose first flag
// is set) on `device`. Before the host reported a pause nothing is shown.
void fill_paused_text(play::hud::HudState& hud, const party::Party& party, std::uint32_t player,
                      ov_platform::input::InputDevice device);

// Writes `hud.roster`: one row per member other than `player`, in the party's order, read from the knights
// of `sim`; a member the roster marks away shows as absent.
void fill_roster(play::hud::HudState& hud, const party::Party& party, const ov_ecs::World& sim, std::uint32_t player);

}  // namespace ov_app::play::pause_party
