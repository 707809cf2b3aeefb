// This file defines how a replica keeps the fallen knights' sacks (`ov_sim::belongings::Sacks`). No section of
// a snapshot lists them: the host tells of each sack in its events (`SackChanged`: dropped, carried off,
// taken back, set down, removed), and its marker lies in the loot list (section 5) as any loot does. The
// apply plays the snapshot's sack events onto the replica's `Sacks`, then binds every sack lying on the ground
// to its marker, so that what reads `Sacks` in a local game (the use prompt at a sack, the death report the
// fallen screen and the map read) reads the same in an online one.
//
//   OwnPack pack;
//   note_own_pack(world, own_id, replica.events, pack);  // after the decode, before the pass writes the gear
//   ... spawn-or-update pass, world lists ...
//   keep_sacks(world, own_id, replica.events, pack);
//
// What the events do not carry is filled as nearly as the replica can:
// - a sack's things: the event gives the number of bag places only. For the own player's drop they are the
//   places his gear held before the snapshot that emptied it, when its places and gold agree with the event;
//   otherwise each place holds one thing of no kind (`kUnknownThing`).
// - its owner: the replica's knights carry no `Knight` name, so the own player's sacks are owned by none (as
//   his knight answers to none here) and another's by "#<id>", which no knight of the replica answers to.
// - its stamp: the replica's day when the event is applied.
// A sack dropped before the replica joined is not known; its marker still lies in the loot list.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/events.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_sim::net::replica {

// A bag place of a sack whose things the replica was not told: one thing of no kind.
inline constexpr ov_rules::items::ItemStack kUnknownThing{
    .state = ov_rules::items::StackState::Loose, .owner = 0, .count = 1, .kind = ov_rules::items::kNoItem};

// How near a sack event's position (single precision) and a marker of the loot list (millimetres) lie when
// they are the same sack's, metres.
inline constexpr double kSackMarkerReach = 0.01;

// The own player's pack as the replica held it before a snapshot that drops his sack: his gold and his
// non-empty bag places, in bag order. `seen` is false when the snapshot drops no sack of his.
struct OwnPack {
  bool seen = false;
  std::uint32_t gold = 0;
  std::vector<ov_rules::items::ItemStack> places{};
};

// Fills `pack` from the own player's gear when `events` (a decoded snapshot's) drop a sack of his; clears it
// otherwise. Allocates only then.
void note_own_pack(const ov_ecs::World& world, std::uint32_t own_id, std::span<const events::Event> events,
                   OwnPack& pack);

// Plays the sack events of `events`, in order, onto the world's `Sacks`, then gives every sack lying on the
// ground the id of its marker in `Loot` (the kind-62 marker at its position; 0 when none lies there). Call
// after the snapshot's loot list is written.
void keep_sacks(ov_ecs::World& world, std::uint32_t own_id, std::span<const events::Event> events,
                const OwnPack& pack);

}  // namespace ov_sim::net::replica
