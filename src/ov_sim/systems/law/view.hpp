// This file defines the law view: `law_view`, the read-only summary of one player's reckoning with the law
// that the application shows in its law HUD, its "You owe" panel and its shop prices, and the two rules the
// view's fields are made of and that the trade screens share: `town_at` (the town a point lies in) and
// `price_factor` (how much dearer a disliked or notorious player pays there).
//
// The record, `LawView`, is records/law.hpp, below the systems, where the presentation reads it.
//
// The application calls `law_view` on the main thread between ticks with the simulation world and its
// player's id, keeps the record and replaces it on the next call. The view reads the world and changes
// nothing; every text in the record is an owned copy.
//
// Names: a "town" here is a realm place (`ov_realm::RealmPlace`) by its index, and a town's "law region" the
// law's town of that place (`Law::town_of_place`). The player's bounties are `LawRecord::wanted`, the
// region standing `LawRecord::standing`, the fine demand the `follower` a watchman left after stopping the
// player, the cell stay `custody`, the confiscation `held_goods`, the lock work `errand`, the notes the keys
// the player holds (`marks`) and the "Seen!" tick `last_deed`. The notoriety test is the law's own
// `is_wanted_at` (reckoning.hpp) and a person's short name its `first_name` (labels.hpp).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/records/law.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/law/state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::law::view {

// The player's law view; none without a realm, or when `player` names no living being with a body and gear.
// A world without `Law`, `OpenDoors` or `Fights` stops the program with the missing-resource message.
std::optional<LawView> law_view(const ov_ecs::World& world, std::uint32_t player);

// The town the point lies in: of the realm places whose circle strictly holds it, the one whose centre is
// nearest (squared ground distance), the earlier of equals; none outside every place.
std::optional<std::uint32_t> town_at(const ov_realm::Realm& realm, double x, double z);

// The factor on prices for `player` in `town` (none: 1.0): 1 + 0.75 × f / 25, where f is the negated smaller
// of the people's standing there and the player's standing with its law region (0 for a missing entry, a side
// that is not a number left out), within 0..25; times 1.25 when the law counts the player notorious there;
// rounded to hundredths, halves up (1.00 .. 2.19).
double price_factor(const Law& law, const people::People& people, std::uint32_t player,
                    std::optional<std::uint32_t> town);

}  // namespace ov_sim::systems::law::view
