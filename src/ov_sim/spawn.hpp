// This file defines how beings come into a simulation world between ticks: ids (`despawn_id`; the being of
// an id is found with `find_entity` of lookups.hpp), the five parts every being is spawned with
// (`BeingParts`, `spawn_being`), the eleven starting parts of a player (`PlayerParts`, `player_parts`, which
// the run restart also uses), and the spawning of a player (`spawn_player`) and of a horse (`spawn_horse`).
// None of this runs inside a tick.
//
// A local game: `spawn_player` at the start, then, when the options ask for horses, `spawn_horse` beside the
// player and `give_horse` to hand it over; or, for a knight kept from an earlier run, `spawn_sleeper` at the
// spot he was left, his horses coming back with him as he wakes.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/doors.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/riding.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim {

struct Tuning;

// Sent when a player is spawned; carries the player's id.
struct PlayerSpawned {
  static constexpr std::uint8_t kKind = 0;
  std::uint32_t id = 0;
};

// Forgets `id` and despawns its entity. An id not in the map does nothing; an entity already gone is logged
// as a warning.
void despawn_id(ov_ecs::World& world, std::uint32_t id);

// The five parts every being is spawned with.
struct BeingParts {
  components::Id id;
  components::Kind kind;
  components::Body body;
  components::Health health;
  systems::collision::Footing footing;

  using ecs_bundle =
      ov_ecs::Fields<&BeingParts::id, &BeingParts::kind, &BeingParts::body, &BeingParts::health, &BeingParts::footing>;
};

// Spawns one entity with the five parts. It does not enter the id map: the caller does that.
ov_ecs::Entity spawn_being(ov_ecs::World& world, BeingParts parts);

// The eleven components a player starts with, at spawn and after a run restart.
struct PlayerParts {
  components::Player player;
  fighting::Combat combat;
  fighting::Vitals vitals;
  fighting::Gear gear;
  systems::climb::Climber climber;
  systems::doors::Indoors indoors;
  belongings::Wounds wounds;
  belongings::Mortal mortal;
  belongings::Social social;
  riding::Rider rider;
  boating::Aboard aboard;

  using ecs_bundle =
      ov_ecs::Fields<&PlayerParts::player, &PlayerParts::combat, &PlayerParts::vitals, &PlayerParts::gear,
                     &PlayerParts::climber, &PlayerParts::indoors, &PlayerParts::wounds, &PlayerParts::mortal,
                     &PlayerParts::social, &PlayerParts::rider, &PlayerParts::aboard>;
};

// The weapon a player starts with: the sword when allowed, else the bow when allowed, else the first
// known page.
std::uint8_t starting_weapon(const WorldOptions& options);

// A new player's eleven parts: 12 empty bag places, the starting gear worn, the pages of fire, ice and mending
// known, full mana, the starting weapon selected and the game-type flags set for the exploration game.
PlayerParts player_parts(const Tuning& tuning, const WorldOptions& options);

// Spawns a player standing at (x, y, z) facing `heading`: takes a fresh id, spawns the being with the
// player's parts, gives it looks drawn from the id's decimal text, and sends `PlayerSpawned`. Returns the id.
std::uint32_t spawn_player(ov_ecs::World& world, double x, double y, double z, double heading);

// Spawns a player restored from a save: a player as `spawn_player` makes one, standing at the saved spot and
// facing its heading, asleep with `wake` (the spot and the horses to bring back) until the wake system puts him
// down, once the ground about the spot is loaded. No journey goes with the sleep: only a waystone starts one,
// and a journey beside the sleep would end at its waystone, or in the clouds, while the spot's ground loads.
// Returns the id.
std::uint32_t spawn_sleeper(ov_ecs::World& world, save::Wake wake);

// Spawns a horse on the floor at (x, z) facing `heading`, without an owner. Returns its id; sends nothing.
std::uint32_t spawn_horse(ov_ecs::World& world, double x, double z, double heading);

// Hands the horse `horse` to the player `player` by writing the owner into its `Horse`. A horse id without an
// entity or without `Horse` stops the program ("a horse").
void give_horse(ov_ecs::World& world, std::uint32_t horse, std::uint32_t player);

}  // namespace ov_sim
