// This file defines how a game over a realm is built: the realm's interiors, ground and map installed into a
// simulation, the knight spawned at the realm's start and, when the options have horses, its horse beside.
// The game's play feed builds every local game with it and the stand-in's game host every hosted game, so a
// replica joins a world built exactly as a local game builds one.
//
//   LocalGame game = build_local_game(realm, ov_sim::new_simulation({.seed = realm->header.seed, .options = o}));
//   // then the ground under game.knight is loaded and the knight set onto it
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/save.hpp"

#include <cstdint>
#include <memory>

namespace ov_sim::local_game {

// A game just built: the simulation and its knight's id.
struct LocalGame {
  Simulation sim;
  std::uint32_t knight = 0;
};

// Installs the realm's interiors world, ground and map into a simulation built over it; a replica, which runs
// no trade system, gets the realm's trade tables at once.
void install_realm_parts(ov_ecs::World& world, const std::shared_ptr<const ov_realm::Realm>& realm);

// A new game over `realm` in `sim`, a simulation as `new_simulation` builds one with the realm's seed and the
// game's options: the realm installed, the knight at the realm's start, and, when the options have horses, a
// horse at the realm's horse point owned by the knight (a horse that cannot be found stops the program with
// "a horse"). Both stand where the realm puts them, at height 0, until the caller sets them onto the loaded
// ground. With `ground_kept`, `sim` is one of an earlier game over the same realm, restarted with its ground
// kept, whose ground holds the realm's interiors already: only the realm's map is installed again. With `kept`,
// the knight of an earlier run of this world comes back asleep at the spot it holds (`spawn_sleeper`), and the
// horses it lists come back as he wakes; a knight who had none is given the realm's horse as a new one is.
LocalGame build_local_game(std::shared_ptr<const ov_realm::Realm> realm, Simulation sim, bool ground_kept = false,
                           const save::Wake* kept = nullptr);

}  // namespace ov_sim::local_game
