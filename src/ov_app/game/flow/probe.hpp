// This file defines the play probe: with `OV_PROBE` set in the environment, the play flow logs, twice a second of
// play and whenever it changes, one line of what the player is shown: where the knight stands and faces, the
// time of day, the action prompt, the room left to the nearest solid, the persons about and the nearest one,
// the stall's keeper, the digit of the talk's trade reply, the wild animals about, the knight's looks code, the
// screen, the online game's code and the newest feed line; then his goods and reckonings: his gold and the
// pack's filled places, what he owes the watch, a guard's demand (the fine, the guard, whether his gold covers
// it), whether he is hunted or in a cell, the newest line a person said to him, the nearest living foe (id,
// kind, health of its full health, distance), the foes his blows killed, the loot lying within 6 m (item
// key:count), his life state (11 down, 13 fallen), the fallen screen's words (what he leaves @ where he wakes), his
// nearest sack and where he last woke. Scripted play-throughs read the game's state from these lines rather
// than guessing it from pictures; without `OV_PROBE` nothing is logged or computed.
//
//   probe: at 12.40 3.10 -5.20 facing 1.571 | day 0.2300 | prompt TalkTo Anna | wall 0.42 | people 12 |
//     person 13.10 -4.00 7 | keeper 30.00 60.00 12 | reply none | wild 3 | looks AQIAAgYBAAEHCAQCAQIHBQEWAA |
//     screen: Play None | online none | feed The connection dropped: reconnecting… | gold 5 | pack 1 | owed 40 |
//     demand 40 Bjorn unaffordable | hunted 0 | cell 0 | said Bjorn: 40 gold, or the cell. Your choice. |
//     foe 41 wolf 52.7/75.0 1.54 | kills 1 | loot hides:1,meatSmall:2 | life 0 | fallen none | sack none |
//     woke none
#pragma once

#include "ov_app/sim_link/sim_host.hpp"

#include <string>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play::probe {

// The probe's line for the frame as it stands: `wall` is the horizontal distance from the knight's body to the
// nearest solid within 3 m (surface to surface), "none" beyond; persons and wild animals are counted within
// 40 m of the knight; the nearest person (the nearest standing one with a straight way to him, else the
// nearest standing, else the nearest) is given by position and realm index.
std::string probe_line(const GameState& game, const sim_host::SimHost& host);

// The probe's second line, of the fight and the voice, logged with the first:
//
//   probe play: waves 1 on alive 3 to spawn 0 next 0.0 | run on kills 0 | foes 3 | beast 41 2 25.0/40.0 at 1.62 |
//     voice sent 0 heard 512 played 498 | speaking Bertrand
//
// `waves` is the wave begun last, "on" during it or "between" waves, the foes of the wave alive and still to
// come and the seconds to the next wave ("waves none" and "run none" outside a Waves game); `run` is "on",
// "won" or "lost" with the foes killed; `foes` counts the living skeletons, wolves and bears within 40 m; `beast`
// is the nearest living one of them (id, kind, health and full health, distance), "none" without; `voice` counts
// the frames this game sent, the others' frames it heard and the frames of theirs its mixer played; `speaking`
// names the party members marked speaking, joined by ", " ("none" without).
std::string play_line(const GameState& game, const sim_host::SimHost& host);

// Logs the probe's line when `OV_PROBE` is set and half a second of play has passed since the last line, or the
// line's prompt, feed, screen, the newest line said to the knight, his kills or his waking changed. With
// `OV_PROBE` set it takes those three from the frame's events every frame of play.
void probe_frame(GameState& game, const sim_host::SimHost& host, double dt);

}  // namespace ov_app::play::probe
