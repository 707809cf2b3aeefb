// This file defines the play probe: with `OV_PROBE` set in the environment, the play flow logs, twice a second of
// play and whenever it changes, one line of what the player is shown: where the knight stands and faces, the
// time of day, the action prompt, the room left to the nearest solid, the persons about and the nearest one,
// the stall's keeper, the digit of the talk's trade reply and the shop's wares, the wild animals about, the
// knight's looks code, the screen, the online game's code, then what the knight is and holds (the room he
// stands in, the nearest door and household container, his gold and pack, his sword and health, his horse and
// his mount, the nearest boat and his seat in one, his climb, the nearest foe camp and foe, his kills and the
// loot about the last one, the law's record of him, the last words said to him and the nearest guard, his life and, once fallen,
// what he leaves and where he wakes, his sack) and the trade sites with their keepers, and last the newest feed
// line. Scripted play-throughs read the game's state from these lines rather than guessing it from pictures;
// without `OV_PROBE` nothing is logged or computed.
//
//   probe: at 12.40 3.10 -5.20 facing 1.571 | day 0.2300 | prompt TalkTo Anna | wall 0.42 | people 12 |
//     person 13.10 -4.00 7 | keeper 30.00 60.00 12 | reply none | talk none | wares none | wild 3 |
//     looks AQIAAgYBAAEHCAQCAQIHBQEWAA | screen: Play None | online none | indoors none | door none |
//     chest none | gold 0 | pack 2 3 | sword sheathed | health 100.0 100.0 | horse 17.50 89.50 0.000 9 |
//     mounted none | boat 0 45.57 -10.00 -1.571 0 | aboard none | climbing none | camp none |
//     foe wolf 31 40.00 120.00 22.0 30.0 | foes wolf 31 40.00 120.00 22.0 | kills 0 | slain none | loot none |
//     law reports 0 wanted 0 demand none cell none | said none | guard 30.10 52.00 13 Knut | life alive | leaves none | wakes none | sack none |
//     site The Stall 18.00 81.00 12 out | site The Forge 30.00 60.00 4 in 2 |
//     feed The connection dropped: reconnecting…
//
// With it goes a second line, `probe play:`, of the fight and the voice: the waves and the run of a Waves game,
// the foes about and the nearest, the voice frames sent, heard and played, and who the party shows speaking
// (`play_line` below).
//
// A scripted run may also hand the game commands through a file (probe_commands.hpp): `put` stands the knight
// where a step plays.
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
// nearest standing, else the nearest) is given by position and realm index; `wares` (after `reply`) lists, while
// the shop panel shows, the wares he can buy there, "<digit>:<price>:<name>" each, comma-separated ("none"
// otherwise). The fields after `online`:
//   indoors   the room the simulation finds him in: its room key, its floor index, "lit" and the interiors'
//             indoor weight (1 once the room is drawn from inside), the building's kind and label; "none"
//   door      the nearest door within 30 m (and 1.6 m of his height): its id, x, z, outward normal x and z,
//             "open" or "shut" as the simulation holds it, its locking; "none"
//   chest     the nearest household container within 30 m: its kind word, x, z, building code and "home <n>",
//             the persons indoors in that building (online, those the host's people records stand in its rooms
//             and those who live there whom no record shows: a person idle at his spot is sent to no member, so
//             one not seen may be at home); "none"
//   gold      his coins; pack: the bag places in use and the things in them
//   sword     "drawn" or "sheathed"; health: his health and most health
//   horse     the nearest horse no one else rides within 80 m: x, z, heading, id; "none"
//   mounted   the horse he rides: its id, x, z, heading; "none"
//   boat      the nearest boat within 60 m: its number, x, z, heading, the rower's seat's id; "none"
//   aboard    the boat he sits in: its number, his seat, its x, z; "none"
//   climbing  the climb move he is in (Vault, Mantle, Ladder, WallClimb) and its progress; "none"
//   camp      the realm's foe camp nearest him: x, z and its name; "none"
//   foe       the nearest living foe within 60 m: its kind, id, x, z, health and most health; "none"
//   foes      the living foes within 60 m, nearest first, at most six: "kind id x z health" each,
//             comma-separated; "none"
//   kills     the foes he slew since the game started; slain: the last one's kind, id, x, z; loot: the loot
//             markers within 3 m of where it fell, "<item key>x<count>" each, or "none"
//   law       his crime reports waiting with the law, the bounty he owes (all towns), and the fine a watchman
//             demands of him, "affordable" or "short" by his gold, and the watchman's name ("none"), then his
//             cell stay: "led" on the way in, "open" at its open door, else the hours left and "asleep" or
//             "awake" ("none"); online the reports are the count the host's snapshots give of his own, and the
//             rest the HUD's law status, which shows the host's view of him
//   said      the last line a person said to him: "<name> #<realm index>: <words>"; "none"
//   talk      the realm index of the person whose talk panel shows; "none"
//   guard     the guard or watchman within 100 m likeliest to come to him: x, z, realm index and name, then
//             "in sight" when no solid stands between them, and "indoors door <x> <z> <nx> <nz>" for one in a
//             room; "none"
//   life      "alive", "down", "fallen" or "fallenAway"; leaves, wakes: the fallen screen's pack words and
//             waking place (with "at <x> <z>" once his fall has chosen the wake point, which it does when he
//             gives up) while he is fallen away, "none" otherwise
//   sack      the newest sack lying on the ground: x, z, its coins and things; "none". Online, the sacks the
//             replica kept from the host's sack events (ov_sim/net/replica/sacks.hpp): of another's sack it
//             knows the bag places alone, and counts one thing a place
//   site      one field a trade site with a label: `site <label> <x> <z> <keeper's realm index>` and "in <room>"
//             while the keeper is indoors, else "out"; where the keeper is, or "none"
std::string probe_line(const GameState& game, const sim_host::SimHost& host);

// The probe's second line, of the fight and the voice, logged with the first:
//
//   probe play: tick 5400 | me 7 | waves 1 on alive 3 to spawn 0 next 0.0 | run on kills 0 | foes 3 |
//     beast 41 2 25.0/40.0 at 1.62 | seen 0.48 0.55 | blow 9 41 12.5 37.5 25.0 #3 | felled 9 40 #1 |
//     voice sent 0 heard 512 played 498 | speaking Bertrand |
//     banner Paused by Bertrand | resume 480 86
//
// `me` is the knight's entity id (online the same on every member's game); `blow` is the last blow landed on a foe
// that this game's events told, by anyone (online, a member's blow comes in the snapshot's events): the striker's
// id, the foe's id and the damage, the foe's health on this screen in the frame before the blow was told and the
// least it showed in any frame since ("-" where it was not shown), then how many such blows were told since the
// game started ("none #0");
// `felled` is the last foe slain that they told, by anyone: the slayer's id and the foe's, then how many.
// `tick` is the simulation's tick of the view shown (online the host's, from its snapshots): it stops while the
// world is held, also in a world whose time of day never moves; `waves` is the wave begun last, "on" during it or
// "between" waves, the foes of the wave alive and still to come and the seconds to the next wave ("waves none" and
// "run none" outside a Waves game); `run` is "on", "won" or "lost" with the foes killed; `foes` counts the living
// skeletons, wolves and bears within 40 m; `beast` is the nearest living one of them (id, kind, health and full
// health, distance), "none" without; `voice` counts the frames this game sent, the others' frames it heard and the
// frames of theirs its mixer played; `speaking` names the party members marked speaking, joined by ", " ("none"
// without); `banner` is the online pause banner's title while another member's pause holds the world ("none"
// without), and `resume` the middle of its "Resume the world" button in window pixels while it shows one (to the
// host), else "none": the pointer is free meanwhile, and a left click there (`xdotool mousemove --window W 480 86
// click 1`) resumes the world for everyone.
std::string play_line(const GameState& game, const sim_host::SimHost& host);

// Logs the probe's line when `OV_PROBE` is set and half a second of play has passed since the last line, or the
// line's prompt, feed, screen or any of the knight's state fields above changed; first runs the command file's
// new lines (probe_commands.hpp). The play flow calls it every frame, also while the knight has no view, when it
// only keeps the frame's events (his kills, the words said to him).
void probe_frame(GameState& game, sim_host::SimHost& host, double dt);

}  // namespace ov_app::play::probe
