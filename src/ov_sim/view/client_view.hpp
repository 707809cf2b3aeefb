// This file defines `ClientView`, the one plain record the application reads instead of the simulation's
// components while it draws: every being with a simulation id as an `EntityView`, the persons, wild animals
// and beasts, the boats, loot markers, opened chests, things taken and graves, and the clock, the waves and
// the people's day. `client_view` fills it from a simulation world, or from the replica world of an online
// game, where a replicated being carries the view the server sent and the replica state supplies the people.
//
//   ov_sim::view::ClientView previous, current;
//   ov_sim::view::client_view(sim.world, current);   // before the frame's last tick and after the tick loop
//
// The record is meant to be kept and refilled: every list is emptied and filled again, keeping its storage,
// so once the lists have grown to the world's size a snapshot allocates nothing.
//
// What callers rely on: `entities` ascends by `id`, each id once (they find a being by halving, and the
// interpolation walks two snapshots together by id); `boats` is in the boat resource's order and each view
// carries its boat's index.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/view/lists.hpp"
#include "ov_sim/view/people_views.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_sim::view {

// One boat as the presenters and the wakes see it: a copy of its record in `boating::Boats`. The pose
// (`pos`, `heading`, `pitch`, `roll`) is the one `posed_point` takes.
struct BoatView {
  std::array<double, 3> pos{};  // Boat x, y, z: centre of the hull, world metres
  double heading = 0.0;         // radians in (-pi, pi]; faces (-sin, -cos)
  double pitch = 0.0;           // radians, bow up positive
  double roll = 0.0;            // radians, left side up positive
  double vx = 0.0;              // Boat vx, vz: ground velocity, m/s
  double vz = 0.0;
  double turn_rate = 0.0;                // rad/s, positive turns left
  double vy = 0.0;                       // m/s
  double phase = 0.0;                    // seconds within the 2.6 s stroke cycle, running modulo 2.6
  std::array<std::uint32_t, 2> seats{};  // ids in the rower's and the passenger's seat; 0 = empty
  std::uint32_t index = 0;               // the boat's index in `boating::Boats`
  std::uint8_t oars_idle = 0;            // 1 while the rower is not at the oars
  friend bool operator==(const BoatView&, const BoatView&) = default;
};

// One grave as the graves presenter draws it: the grave's record and how far it has risen.
struct GraveView {
  double x = 0.0;  // the grave's centre, world metres
  double y = 0.0;  // ground height when dug
  double z = 0.0;
  double heading = 0.0;  // radians; the long axis runs along (sin heading, cos heading)
  // 0 while its funeral gathers, rising to 1 over the ceremony's first 1,200 ticks; 1 without a funeral.
  double grave_rise = 0.0;
  std::uint32_t serial = 0;  // the grave's id: 1, 2, 3 ... in digging order
  std::uint32_t seed = 0;    // the buried person's seed; the presenter picks model variants from it
  std::uint32_t day = 0;     // the people's day when dug
  std::uint8_t marker = 0;   // marker style 0, 1 or 2
  friend bool operator==(const GraveView&, const GraveView&) = default;
};

// The wind over the water as `boating::WaterWaves` holds it, copied whole: the water shader folds the same
// waves from it as the simulation does.
struct WavesView {
  std::array<double, 2> direction{1.0, 0.0};  // unit vector of the wind, x then z
  double strength = 0.0;                      // 0 to 1
  double stamp = 0.0;                         // seconds of simulation time at the last refresh
  friend bool operator==(const WavesView&, const WavesView&) = default;
};

// Ticks over which a grave rises once its funeral's ceremony has begun.
inline constexpr double kGraveRiseTicks = 1200.0;

// Everything the presenters, the HUD and the sound read of one moment of the simulation.
struct ClientView {
  std::vector<EntityView> entities;   // ascending by id, each id once
  std::vector<LootView> loot;         // in `belongings::Loot` order
  std::vector<ChestView> chests;      // in `belongings::Chests` order
  std::vector<std::uint32_t> picked;  // ids still counted as taken at `tick`, ascending
  std::vector<WildView> wildlife;     // in key order of `Wildlife` (online: the frame's order)
  std::vector<BeastView> beasts;      // in key order of `Beasts` (online: the frame's order)
  std::vector<PersonView> people;     // in the order of the people's persons (online: the frame's order)
  std::vector<BoatView> boats;        // in `boating::Boats` order
  std::vector<GraveView> graves;      // in digging order
  std::int64_t tick = 0;              // `SimClock` ticks
  double days = 0.0;                  // `SimClock` day phase: the time of day as a fraction of the day
  WavesView waves{};                  // the wind over the water
  std::uint32_t day = 0;              // the people's day number (`DayClock`)
};

// Refills `out` from `world`, a simulation or a replica world; reads only. The world must hold `SimClock`,
// `ids::Ids`, `belongings::Loot`, `belongings::Chests`, `belongings::Picked`, `Wildlife`, `Beasts`, the
// people's `People`, `ground::Ground`, `boating::Boats`, `boating::WaterWaves`, the graves' `Graves` and
// `DayClock`; a missing one stops the program with the framework's missing-resource message. An id of the id
// map whose being is gone from the world stops the program too. A replica world (one holding
// `net::replica::Replica`) takes its persons from the replica's newest applied state (none before the first)
// rather than from `People`, and its own player's view is moved by the replica's last correction. Its wild
// animals and beasts also come from the replica state, whatever `Wildlife` and `Beasts` hold; the snapshots
// do not carry them yet, so those two lists stay empty online.
void client_view(const ov_ecs::World& world, ClientView& out);

}  // namespace ov_sim::view
