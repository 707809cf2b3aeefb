// This file defines `wolves_system`, which steps every wolf (a hunting beast of kind 5) once a tick. Wolves
// live in packs, the wolves of one foe camp sharing a home and a pack key (their home's camp). A wolf that
// notices a player alerts its calm packmates; the pack chases, then circles the prey at a ring distance that
// shrinks at night, and one wolf of a pack at a time, preferably one behind the prey, winds up and lunges
// while the others keep their distance. Wolves shy away from threats (fire in flight, burning foes and the
// chunks' fire props), and a wounded wolf breaks off and runs home. The machinery shared with the bears is
// in hunters.hpp.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/systems/life/hunters.hpp"
#include "ov_sim/world_data.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::life::wolves {

// A wolf's choice of prey this tick: the index of its prey in the prey list, when it has one.
struct WolfChoice {
  bool found = false;
  std::size_t prey = 0;
};

// One wolf filed under its pack: the key is its home's camp, or −1 for a wolf without a home.
struct PackMember {
  std::int64_t key = 0;
  std::size_t view = 0;
};

// The wolves system's lists, kept from tick to tick only so that a steady tick allocates nothing.
struct WolfScratch {
  hunters::HunterScratch hunt;
  std::vector<WolfChoice> choices;
  std::vector<PackMember> packs;  // sorted by key, view order within a key
};

// The nearest threat point, or fire prop of a loaded chunk, within `r` of (x, z); a prop wins over a threat
// point only when strictly nearer.
std::optional<hunters::ThreatPoint> nearest_threat(const hunters::HunterContext& context, double x, double z, double r);

// A wolf runs from the nearest threat within the threat radius + 2 m at 1.3 × its trot, or brakes when none.
void flee_step(hunters::HunterContext& context, hunters::HunterView& view,
               const std::vector<hunters::Neighbour>& neighbours, double dt);

// The ring distance at which a pack circles its prey, and the pause between its attacks, at night value
// `night` (0 by day, 1 by night).
double wolf_ring(const Tuning& tuning, double night);
double wolf_pause(const Tuning& tuning, double night);

// The wolves system. Place: set `Foes`, after the skeletons and before the bears.
void wolves_system(combat::FightParam fight, ov_ecs::Res<spatial::Nearby> nearby,
                   ov_ecs::Res<foes::cave_nav::CaveWays> ways, ov_ecs::Res<combat::status::PlayWeather> weather,
                   ov_ecs::Res<fighting::Projectiles> projectiles, ov_ecs::Res<world_data::Props> props,
                   hunters::HunterQuery hunter_rows, hunters::FootingQuery footings,
                   ov_ecs::Local<WolfScratch> scratch);

}  // namespace ov_sim::systems::life::wolves
