// This file defines the player systems of the `PlayerMove` chain that act on a knight on foot:
// `player_controls` turns the tick's input record into the look direction, the sprint decision and the
// wanted horizontal velocity (the body movement integrates it later in the tick), and `player_slipping`
// pushes a grounded player downhill on ground or roofs too steep to stand on.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/tuning.hpp"

#include <optional>
#include <vector>

namespace ov_sim::systems::player {

// The players the controls steer.
using ControlledPlayers =
    ov_ecs::Query<const components::Id&, components::Body&, components::Player&, fighting::Combat&,
                  const fighting::Gear&, const collision::Footing&, ov_ecs::Option<const climb::Climber&>,
                  ov_ecs::Option<const riding::Rider&>, ov_ecs::Option<const boating::Aboard&>>;

// The player controls system.
//
// Place: set `PlayerMove`, second of its chain, after the player climbing.
void player_controls(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<resources::Inputs> inputs, ControlledPlayers players);

// A solid's top as a roof: shape 0 slopes once along the axis, 1 is ridged (falling away from the middle both
// ways), 2 is flat. The chunks' colliders give flat tops (`as_roof`).
struct Roof {
  double axis_x = 1.0;  // unit direction along which the top falls
  double axis_z = 0.0;
  double pitch = 0.0;   // rise per metre along the axis
  std::uint8_t shape = 2;
  double x = 0.0;  // centre
  double z = 0.0;
  double radius = 0.0;  // also half the length along the axis
  double height = 0.0;  // top over the base; not finite without a top
  double base = 0.0;
  bool unstandable = false;
};

// A collider seen as a roof.
Roof as_roof(const ground::Solid& solid);

// Where a player with feet at (x, y, z) slips off `roof` when its pitch is above `threshold`: the downhill
// direction (unit x, z), or nothing when the roof does not carry the feet, is not steep enough, or the
// player stands on its ridge.
std::optional<std::pair<double, double>> roof_slide(const Roof& roof, double x, double z, double y, double threshold);

// The downhill direction (unit x, z) of a standable sloped roof under the feet at (x, y, z) whose pitch is
// above `threshold`, or nothing. Fills `scratch` with the solids near the point.
std::optional<std::pair<double, double>> roof_under(const ground::WorldAccess& world,
                                                    std::vector<ground::Solid>& scratch, double x, double z,
                                                    double y, double threshold);

// The players slipping looks at.
using SlippingPlayers =
    ov_ecs::Query<components::Body&, collision::Footing&, const fighting::Combat&,
                  ov_ecs::Option<const climb::Climber&>, ov_ecs::Option<const riding::Rider&>,
                  ov_ecs::Option<const boating::Aboard&>, ov_ecs::With<components::Player>>;

// The solid list slipping refills on each use, kept between runs.
struct SlipScratch {
  std::vector<ground::Solid> solids;
};

// The player slipping system: the writer of `Footing::slipping`.
//
// Place: set `PlayerMove`, sixth of its chain ("player walking"), after the player steering.
void player_slipping(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground, SlippingPlayers players,
                     ov_ecs::Local<SlipScratch> scratch);

}  // namespace ov_sim::systems::player
