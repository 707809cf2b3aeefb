/*
 * Puts players and horses into the world, takes beings out again, and keeps the id map in step
 * with both. A spawn takes a fresh id, creates the entity with its basic parts, inserts the parts
 * of its kind and then enters the id into the map; a despawn drops the map entry first and the
 * entity after it. A sleeper is an ordinary player spawn with one more part added at the end.
 * Tuning, options, ground, ids and events are read from the world's resources, so these must be in
 * place before a spawn.
 */
#include "ov_sim/spawn.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/tuning.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace ov_sim {

namespace {

namespace items = ov_rules::items;

// What a new knight wears, place by place: the sword, shield, bow and staff places, the armour, two
// trinkets, the book, the lantern and the pack.
constexpr std::array<items::ItemKind, items::kWornPlaceCount> kStartingWorn = {
    items::kOldSword, items::kWoodenShield, items::kShortBow, items::kApprenticeFocus, items::kPaddedMail,
    items::kNoItem,   items::kNoItem,       items::kPrimer,   items::kNoItem,          items::kNoItem,
};

}  // namespace

// The map entry goes even when the entity is already gone, so a stale id warns once and a second
// call for it returns at the lookup.
void despawn_id(ov_ecs::World& world, std::uint32_t id) {
  ids::Ids& ids = world.resource_mut<ids::Ids>();
  const auto found = ids.map.find(id);
  if (found == ids.map.end()) return;
  // Copied out first, because erasing the entry invalidates `found`.
  const ov_ecs::Entity entity = found->second;
  ids.map.erase(found);
  if (!world.contains(entity)) {
    ov_base::log(ov_base::LogLevel::Warn, "ov_sim", "id {} named a being already gone", id);
    return;
  }
  world.despawn(entity);
}

ov_ecs::Entity spawn_being(ov_ecs::World& world, BeingParts parts) { return world.spawn(std::move(parts)); }

// The page is the fallback, so `magic` is not consulted: with sword and bow both off, the result
// is the first page whether magic is on or off.
std::uint8_t starting_weapon(const WorldOptions& options) {
  if (options.sword) return fighting::kWeaponSword;
  if (options.bow) return fighting::kWeaponBow;
  return fighting::kWeaponFirstPage;
}

PlayerParts player_parts(const Tuning& tuning, const WorldOptions& options) {
  const bool exploration = options.type == GameType::Exploration;
  const std::uint8_t weapon = starting_weapon(options);
  PlayerParts parts;
  parts.combat.exploration = exploration;
  // Each `_seen` field starts equal to its partner, so a fresh player holds no difference between
  // the two.
  parts.combat.exploration_seen = exploration;
  // A knight sets out into the open world with his weapon put away (folk shy from bare steel), and into the
  // waves' arena with it in hand.
  parts.combat.sheathed = exploration;
  parts.combat.next_sheathed = exploration;
  parts.combat.weapon = weapon;
  parts.combat.weapon_seen = weapon;
  parts.vitals.mana = tuning.player_mana;
  parts.gear = fighting::Gear{};
  // The bag is filled with empty stacks, not left without elements: its size is the number of
  // places.
  parts.gear.bag.assign(items::kBasePlaces, items::ItemStack::empty());
  parts.gear.book_places = {items::kPageFire, items::kPageIce, items::kPageMend};
  parts.gear.worn = kStartingWorn;
  return parts;
}

std::uint32_t spawn_player(ov_ecs::World& world, double x, double y, double z, double heading) {
  const Tuning& tuning = world.resource<Tuning>();
  PlayerParts parts = player_parts(tuning, world.resource<WorldOptions>());
  const std::uint32_t id = ids::next_id(world.resource_mut<ids::Ids>());
  const ov_ecs::Entity entity = spawn_being(
      world, BeingParts{
                 .id = {id},
                 .kind = {components::kKindPlayer},
                 .body = {.x = x, .y = y, .z = z, .heading = heading, .radius = tuning.player_radius, .on_ground = 1},
                 .health = {.current = tuning.player_health, .maximum = tuning.player_health},
                 .footing = {},
             });
  world.insert(entity, std::move(parts));
  // Must come before the lookup by `id` below, whose result is dereferenced unchecked.
  world.resource_mut<ids::Ids>().map.emplace(id, entity);
  // The looks come from the id's text, so two worlds that spawn players in one order give them one look.
  const auto looks = ov_rules::looks::looks_from_text(fmt::format("{}", id));
  find_entity_mut(world, id)->insert(ov_rules::looks::Looks{looks});
  // Sent once the parts, map entry and looks are in place; a sleeper's `Wake` is inserted only
  // after this.
  events::send(world.resource_mut<events::Events>(), PlayerSpawned{.id = id});
  return id;
}

std::uint32_t spawn_sleeper(ov_ecs::World& world, save::Wake wake) {
  const std::uint32_t id = spawn_player(world, wake.x, wake.y, wake.z, wake.heading);
  // The spot was read from `wake` in the call above, so it can be moved from here.
  find_entity_mut(world, id)->insert(std::move(wake));
  return id;
}

std::uint32_t spawn_horse(ov_ecs::World& world, double x, double z, double heading) {
  const double radius = world.resource<Tuning>().horse_radius;
  const double y = world.resource<ground::Ground>()->floor_height(x, z, std::nullopt);
  const std::uint32_t id = ids::next_id(world.resource_mut<ids::Ids>());
  const ov_ecs::Entity entity =
      spawn_being(world, BeingParts{
                             .id = {id},
                             .kind = {components::kKindHorse},
                             .body = {.x = x, .y = y, .z = z, .heading = heading, .radius = radius, .on_ground = 1},
                             .health = {.current = 1.0, .maximum = 1.0},
                             .footing = {},
                         });
  // `Horse::at` anchors the horse to its spawning spot and leaves the owner at 0, which no being
  // has, since ids start at 1.
  world.insert(entity, riding::Horse::at(x, z), riding::Reins{});
  world.resource_mut<ids::Ids>().map.emplace(id, entity);
  return id;
}

void give_horse(ov_ecs::World& world, std::uint32_t horse, std::uint32_t player) {
  std::optional<ov_ecs::EntityMut> entity = find_entity_mut(world, horse);
  // A missing entity and an entity without `Horse` both end as null, so one check covers them.
  // `player` is written as given, without a lookup.
  riding::Horse* value = entity ? entity->get_mut<riding::Horse>() : nullptr;
  if (value == nullptr) ov_base::fatal("a horse");
  value->owner = player;
}

}  // namespace ov_sim
