// This file defines `separate_bodies`, which keeps bodies from passing through each other: after every body
// has moved, each overlapping pair is pushed apart along the line between the centres, each body by its
// share of the overlap, as far as the ground lets it step. Pairs are found over 4 m cells (`spatial::cell_key`)
// so the work stays near linear in the number of bodies.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::collision {

// The combat state of a being that takes no part in separation (it is being carried off).
inline constexpr std::uint8_t kCombatCarried = 12;

// The bodies separation sees.
using SeparatedBodies =
    ov_ecs::Query<const components::Kind&, components::Body&, ov_ecs::Has<components::Stationary>,
                  ov_ecs::Option<const fighting::Combat&>, ov_ecs::Option<const riding::Rider&>>;

// One body taking part. The pairs are found from where it stood at the start of the run; the pushes work on
// `body`, a copy that each push updates (so every push sees the positions the earlier ones left) and that is
// written back once at the end.
struct SeparationEntry {
  ov_ecs::Entity entity{};
  double x = 0.0;  // at the start of the run
  double z = 0.0;
  components::Body body{};
  components::Kind kind{};
  bool stationary = false;
};

// The plain patch round an entry's start that its body's pushes test their steps on, asked for at its first
// push; a push that strays off it asks the world for its own.
struct EntryPlain {
  bool asked = false;
  std::optional<ground::PlainPatch> plain{};
};

// What the pair test reads of an entry, beside `entries` and kept equal to its body's position and radius
// after every push: the test of each pair near an entry reads these few bytes, and only an overlapping pair
// goes on to the entries themselves.
struct SeparationSpot {
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  bool stationary = false;
};

// The lists separation keeps between runs, cleared and refilled every run.
struct SeparationScratch {
  std::vector<SeparationEntry> entries;
  std::vector<SeparationSpot> spots;  // one per entry
  std::vector<std::pair<std::uint64_t, std::uint32_t>> cells;  // (cell key, entry index), sorted
  std::vector<std::uint64_t> marks;  // one bit per entry: the partners of the entry being pushed
  std::vector<EntryPlain> plains;    // beside `entries`, kept apart so that the pair tests stay compact
};

// The separation system: every overlapping pair, in ascending order of the entries (by id) and pairs.
//
// Place: set `Separate`, second of its chain, after the cart clearance.
void separate_bodies(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<ids::Ids> ids,
                     SeparatedBodies bodies, ov_ecs::Local<SeparationScratch> scratch);

// The same pass on plain values, for code outside a schedule.
void separate_all(const Tuning& tuning, const ground::WorldAccess& world, const ids::Ids& ids,
                  const SeparatedBodies& bodies, SeparationScratch& scratch);

}  // namespace ov_sim::systems::collision
