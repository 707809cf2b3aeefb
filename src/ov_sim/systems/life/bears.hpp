// This file defines `bear_system`, which steps every bear (a hunting beast of kind 6) once a tick: a bear keeps
// to its den, notices players who come close, chases them and bites when it reaches them or, from a middle
// distance and facing its prey, winds up and charges: a short rush at running speed that hurts more and throws
// the player back (not one who rides or sits in a boat, nor one who parried). The machinery it shares with the
// wolves is in hunters.hpp; bears fill the threat list but never shy from threats.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/systems/life/hunters.hpp"
#include "ov_sim/world_data.hpp"

#include <vector>

namespace ov_sim::systems::life::bears {

// Throws the prey of a charge that was not parried: its body flies off along `heading` at the tuning's
// knockback speed, its guard drops and it lies knocked down for the knockdown time. Nothing happens to a
// prey that rides, sits in a boat, is no player or is down already.
void throw_prey(combat::FightParam& fight, ov_ecs::Entity prey, double heading, bool riding);

// The bears system. Place: set `Foes`, after the wolves.
void bear_system(combat::FightParam fight, ov_ecs::Res<spatial::Nearby> nearby,
                 ov_ecs::Res<foes::cave_nav::CaveWays> ways, ov_ecs::Res<combat::status::PlayWeather> weather,
                 ov_ecs::Res<fighting::Projectiles> projectiles, ov_ecs::Res<world_data::Props> props,
                 hunters::HunterQuery hunter_rows, hunters::FootingQuery footings,
                 ov_ecs::Query<const riding::Rider&> riders, ov_ecs::Local<hunters::HunterScratch> scratch);

}  // namespace ov_sim::systems::life::bears
