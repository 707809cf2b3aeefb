#include "ov_sim/net/replica/sacks.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace ov_sim::net::replica {

// File-local helpers, in a named namespace so that a unity build of the library cannot mix them up.
namespace sacks_impl {

using belongings::Sack;
using belongings::SackChange;
using belongings::SackChanged;

bool drops_own_sack(const SackChanged& e, std::uint32_t own_id) {
  return e.change == SackChange::Dropped && e.knight == own_id;
}

// The owner of a sack the event of `knight` makes known: the knight's name when the replica holds one, none
// for the own player (whose knight answers to none here), else a text no knight of the replica answers to.
std::optional<std::string> owner_of(const ov_ecs::World& world, std::uint32_t own_id, std::uint32_t knight) {
  if (knight != 0) {
    if (const auto entity = find_entity(world, knight)) {
      if (const auto* named = entity->get<belongings::Knight>()) return named->name;
    }
  }
  if (knight == own_id) return std::nullopt;
  return fmt::format("#{}", knight);
}

// The things of a sack of `places` bag places: the own pack's when the drop is his and agrees with it.
std::vector<ov_rules::items::ItemStack> things_of(const SackChanged& e, std::uint32_t own_id, const OwnPack& pack) {
  if (drops_own_sack(e, own_id) && pack.seen && pack.gold == e.coins && pack.places.size() == e.items) {
    return pack.places;
  }
  return std::vector<ov_rules::items::ItemStack>(e.items, kUnknownThing);
}

void lies_at(Sack& sack, const SackChanged& e) {
  sack.x = e.x;
  sack.y = e.y;
  sack.z = e.z;
  sack.coins = e.coins;
  sack.holder = 0;
  sack.loot_id = 0;
  if (sack.items.size() != e.items) sack.items.resize(e.items, kUnknownThing);
}

void play_event(ov_ecs::World& world, std::uint32_t own_id, const SackChanged& e, const OwnPack& pack) {
  std::vector<Sack>& list = world.resource_mut<belongings::Sacks>().list;
  const auto known = std::ranges::find(list, e.sack, &Sack::id);
  const auto add = [&](std::uint32_t holder) {
    const auto* day = world.get_resource<DayClock>();
    list.push_back(Sack{.items = things_of(e, own_id, pack),
                        .owner = owner_of(world, own_id, e.knight),
                        .x = e.x,
                        .y = e.y,
                        .z = e.z,
                        .id = e.sack,
                        .coins = e.coins,
                        .stamp = day != nullptr ? day->day : 0,
                        .loot_id = 0,
                        .holder = holder});
  };
  switch (e.change) {
    case SackChange::Dropped:
    case SackChange::SetDown:
      if (known == list.end()) {
        add(0);
      } else {
        lies_at(*known, e);
      }
      return;
    case SackChange::CarriedOff:
      if (known == list.end()) {
        add(e.word);
      } else {
        known->holder = e.word;
        known->loot_id = 0;
      }
      return;
    case SackChange::Reclaimed: {
      if (known == list.end()) return;
      // The byte says the taking left the sack empty; otherwise the owner's full bag left the rest in it, and
      // the event tells the coins and the places he took.
      if (e.byte != 0) {
        list.erase(known);
        return;
      }
      known->coins -= std::min(known->coins, e.coins);
      const auto taken = static_cast<std::ptrdiff_t>(std::min<std::size_t>(e.items, known->items.size()));
      known->items.erase(known->items.begin(), known->items.begin() + taken);
      return;
    }
    case SackChange::Removed:
      if (known != list.end()) list.erase(known);
      return;
  }
  ov_base::fatal("a sack change of no kind");
}

// The sack marker of `loot` at the sack's position that no sack before it in `list` holds; 0 when none.
std::uint32_t marker_of(const belongings::Loot& loot, const std::vector<Sack>& list, std::size_t index) {
  const Sack& sack = list[index];
  std::uint32_t best = 0;
  double best_d = kSackMarkerReach;
  for (const belongings::LootDrop& drop : loot.list) {
    if (drop.kind != ov_rules::items::kSack || std::fabs(drop.y - sack.y) > kSackMarkerReach) continue;
    const double d = std::hypot(drop.x - sack.x, drop.z - sack.z);
    if (d > best_d) continue;
    const auto before = list.begin() + static_cast<std::ptrdiff_t>(index);
    if (std::ranges::find(list.begin(), before, drop.id, &Sack::loot_id) != before) continue;
    best = drop.id;
    best_d = d;
  }
  return best;
}

}  // namespace sacks_impl

void note_own_pack(const ov_ecs::World& world, std::uint32_t own_id, std::span<const events::Event> events,
                   OwnPack& pack) {
  pack.seen = false;
  pack.gold = 0;
  pack.places.clear();
  const bool drops = std::ranges::any_of(events, [&](const events::Event& event) {
    const auto* e = event.get<belongings::SackChanged>();
    return e != nullptr && sacks_impl::drops_own_sack(*e, own_id);
  });
  if (!drops) return;
  const auto knight = find_entity(world, own_id);
  const auto* gear = knight ? knight->get<fighting::Gear>() : nullptr;
  if (gear == nullptr) return;
  pack.seen = true;
  pack.gold = gear->gold;
  for (const ov_rules::items::ItemStack& stack : gear->bag) {
    if (!stack.is_empty()) pack.places.push_back(stack);
  }
}

void keep_sacks(ov_ecs::World& world, std::uint32_t own_id, std::span<const events::Event> events,
                const OwnPack& pack) {
  for (const events::Event& event : events) {
    if (const auto* e = event.get<belongings::SackChanged>()) sacks_impl::play_event(world, own_id, *e, pack);
  }
  if (world.resource<belongings::Sacks>().list.empty()) return;
  std::vector<belongings::Sack>& list = world.resource_mut<belongings::Sacks>().list;
  const belongings::Loot& loot = world.resource<belongings::Loot>();
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i].loot_id = 0;
    if (list[i].holder == 0) list[i].loot_id = sacks_impl::marker_of(loot, list, i);
  }
}

}  // namespace ov_sim::net::replica
