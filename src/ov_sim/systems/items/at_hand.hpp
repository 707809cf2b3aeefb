// This file defines the belongings at hand: `items_at_hand`, the system that carries out a player's item
// commands (using food and potions, choosing and cycling the quick slot, equipping gear, books, trinkets,
// lanterns and packs, dropping items, moving spell pages between the pack and the book, the inn stash, and
// beginning a revival with a scroll), with the events it raises and the steps other code shares: `use_item`
// and the combat numbers that requirements are checked against. The command tags are commands.hpp's; the
// trader's `Buy` and `Sell` and the barber's commands are left to their systems.
//
// Names: the gear Part's `pack` is `bag`, `pages` `book_places`, `stash` `strongbox` (fighting.hpp); the
// revival's first stage, `ReviveProgress` 255, is the death drops' `ScrollReading` with `Started`.
// The events named here are declared in records/item_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/tuning.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::items {

// The most stash entries, whatever the tuning asks for.
inline constexpr std::size_t kMostStashEntries = 40;
// How far ahead of the player a dropped item lands, metres.
inline constexpr double kDropAhead = 1.1;

// The three combat numbers of four experience totals (Strength, Dexterity, Intelligence): from the levels
// L0..L3, 0.7·L0 + 0.3·L1 + 0.3·L2 + 10, 0.3·L0 + 0.7·L1 + 0.3·L3 + 10 and 0.7·L2 + 0.7·L3 + 10.
std::array<double, 3> combat_numbers(const LevelCurve& curve, const ov_rules::progress::Experience& xp);

// The player's parts the item commands change.
struct AtHand {
  std::uint32_t id = 0;
  components::Health* health = nullptr;
  fighting::Combat* combat = nullptr;
  fighting::Vitals* vitals = nullptr;
  fighting::Gear* gear = nullptr;
  belongings::Wounds* wounds = nullptr;
};

// Uses one item of pack slot `slot`: restores health and mana up to their maxima (the maximum mana grows with
// the magic number), heals wounds by the health gained, takes the item and raises `ItemUsed`; raises
// `ItemNotNeeded` and keeps the item when it would restore nothing. Nothing happens for a busy player, a slot
// outside the pack or empty, or an item that cannot be used.
void use_item(const LevelCurve& curve, double base_mana, events::Events& events, const AtHand& player,
              std::size_t slot);

using AtHandPlayers =
    ov_ecs::Query<const components::Id&, const components::Body&, components::Health&, fighting::Combat&,
                  fighting::Vitals&, fighting::Gear&, belongings::Wounds&, belongings::Mortal&,
                  ov_ecs::Has<belongings::AtInn>, ov_ecs::With<components::Player>>;

// The (id, entity) pairs of a run, kept between runs for their storage.
struct AtHandScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> players{};
};

// The belongings system: carries out each player's item command in ascending id order.
void items_at_hand(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<LevelCurve> curve,
                   ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ground::Ground> ground,
                   ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                   ov_ecs::ResMut<belongings::Loot> loot, AtHandPlayers players,
                   ov_ecs::Local<AtHandScratch> scratch);

}  // namespace ov_sim::systems::items
