// This file defines `move_boats`, which once a tick rows, drags, floats and tilts every boat of
// `boating::Boats`, slides it along shores, pushes it out of solids and other boats and pushes free bodies out
// of its hull, raising `OarStroke` and `BoatBump`; and `hull_grounding`, how far a hull pose is driven into
// the ground. Boats are records, not entities; the seated bodies follow them in `keep_aboard` (seats.hpp).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/riding.hpp"
#include "ov_world/waves.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace ov_sim::systems::boats {

// A boat pose for the grounding test.
struct HullPose {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
};

// The sum over the eight hull points of how far the ground there rises above the water (or the boat's `y`)
// less a margin of 0.3049 m (none for the bow tip and the fore points on gentle ground); 0 when afloat.
double hull_grounding(const ground::WorldAccess& world, const HullPose& pose);

// The three hull circles of a boat as the bodies are pushed out of them, and the box around their centres.
// Empty (every bound infinite the wrong way) until a circle is added; a NaN centre stays out of the box, as a
// NaN distance pushes nothing.
struct HullReach {
  std::array<std::array<double, 2>, 3> centres{};  // (x, z) of the stern, middle and bow circles
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double min_z = std::numeric_limits<double>::infinity();
  double max_z = -std::numeric_limits<double>::infinity();
};

// The lists the boats reuse between runs.
struct BoatScratch {
  std::vector<std::uint32_t> active;          // boats simulated this tick
  std::vector<HullReach> hulls;               // the circles of each active boat, in the order of `active`
  HullReach all_hulls;                        // the box around every active boat's circles
  std::vector<ground::Solid> solids;          // refilled by each solid query
  std::vector<ov_world::waves::Lake> lakes;   // the lakes handed to the wave sampling
};

using BoatBodies = ov_ecs::Query<components::Body&, ov_ecs::Option<const boating::Aboard&>,
                                 ov_ecs::Option<const ::ov_sim::riding::Rider&>>;

// Place: set `Move`, third (after the body movement and the fall harm).
void move_boats(ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<ground::OpenDoors> open_doors,
                ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<boating::WaterWaves> waves,
                ov_ecs::ResMut<boating::Boats> boats, ov_ecs::ResMut<events::Events> events, BoatBodies bodies,
                ov_ecs::Local<BoatScratch> scratch);

// The same pass on plain values.
void move_all_boats(const ground::WorldAccess& world, const ground::OpenDoors& open_doors, const ids::Ids& ids,
                    const boating::WaterWaves& waves, boating::Boats& boats, events::Events& events,
                    const BoatBodies& bodies, BoatScratch& scratch);

}  // namespace ov_sim::systems::boats
