// This file defines gaol cells: `take_to_cell`, which chooses a cell near the place whose watch took the
// player (a watch-house "cell" within 1500 m, else the smallest fitting room of a hall, guildhall, bell
// tower, church or inn), works out the hours and starts the stay, led by a guard or at once; `lock_in` and
// `release`, the stay's two ends; `give_back_goods`; and the small helpers they share: `places_near`,
// `set_door`, `move_player` and `in_room`.
//
// Inventory slots by this tree's names: a slot's tag is its `ItemStack::state` (`Loose` own goods, `Bound`
// goods stolen in a place, `Empty`); for stolen goods `owner` holds the place in its low 32 bits and that
// place's town in its high 32 bits. A pallet is a fixture whose `kind` is the word "pallet".
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::law {

// The places whose centre lies within `reach` of place `place`'s centre, nearest first, then by index.
std::vector<std::uint32_t> places_near(const ov_realm::Realm& realm, std::uint32_t place, double reach);

// The sentence in game hours for a fine: fine / 10 + 2 rounded half up, within 3..24.
double cell_hours(double fine);

// Takes the player to a cell for `place` and `fine`; `with_guard`: `guard` takes part; `at_once`: the player
// is put in without a walk.
void take_to_cell(LawStep& step, std::uint32_t player, std::uint32_t place, double fine, bool with_guard,
                  std::uint32_t guard, bool at_once);

// Puts the player into the cell of its custody (moving the body there when `move`) and takes its goods.
void lock_in(LawStep& step, std::uint32_t player, bool move);

// Lets the player out, handing back its own goods; `by_guard`: `guard` lets it out.
void release(LawStep& step, std::uint32_t player, bool by_guard, std::uint32_t guard);

// Hands the held goods back: own goods and the coins less the gold owed, or, with `all`, everything.
std::vector<std::pair<std::uint8_t, std::uint32_t>> give_back_goods(LawStep& step, std::uint32_t player, bool all);

// Opens or shuts the door of `key` and tells the world; nothing for a key naming no opening.
void set_door(LawStep& step, std::optional<std::uint32_t> key, bool open, std::uint32_t by_person,
              std::uint32_t opener);

// Puts the player's body at (x, y + 0.05, z), standing still.
void move_player(LawStep& step, std::uint32_t player, double x, double y, double z);

// Whether (x, y, z) lies in room `room` of `building`, the rectangle widened by `margin`, within 1.5 m of
// its floor.
bool in_room(const ov_realm::Realm& realm, std::uint32_t building, std::uint32_t room, double x, double y, double z,
             double margin);

// A slot's stolen-goods owner: the place and its town.
std::uint64_t stolen_owner(std::uint32_t place, std::uint32_t town);

}  // namespace ov_sim::systems::law
