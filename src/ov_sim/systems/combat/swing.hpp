// This file defines `resolve_swings`, the system that delivers a player's melee strike: while a player's
// combat state is 2 (the strike) it finds every body the swing reaches this tick and deals one blow to each,
// at most once per strike (`Combat::marks` holds the ids hit): foes through `apply_blow`, other players through
// `player_blow_on_player`, wild animals and herd beasts through `hit_wild_animal` and `hit_beast`, and persons
// not yet fighting through a `Strike` for the fighters. Halfway through a strike that hit nothing it sends
// `SwingImpact` at a wall or, for the heavier attacks and a player looking down, the ground. Every player's
// health and mana come back here too.
//
// Place: set `Hits`, alone, after `Separate` and before `Projectiles`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/history.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::combat {

// What one strike deals and how far it reaches.
struct StrikeValues {
  double damage = 0.0;
  double push = 0.0;
  double stagger_time = 0.0;  // heavy only
  double reach = 0.0;         // metres from the striker to a target's surface
  double arc = 0.0;           // degrees, half to either side of the facing
};

// The values of attack `combo` (0 to 2 the light profiles, 3 the charged attack at `charge`) from the tuning,
// before gear, skill and horse.
StrikeValues strike_values(const Tuning& tuning, std::uint8_t combo, double charge);

// Whether a target at (tx, tz) with radius r lies within `reach` of its surface and within half of `arc_deg` of
// the facing `heading` of a striker at (x, z) (bounds included). A striker inside the target's circle reaches it
// whatever the reach.
bool in_swing(double x, double z, double heading, double reach, double arc_deg, double tx, double tz, double r);

// A player or foe as the strikes of one tick find it: its place in `SwingScratch::ids` and where it stands.
struct SwingPlace {
  std::uint32_t place = 0;
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
};

// The lists the system keeps from tick to tick (cleared, never freed).
struct SwingScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> ids;
  std::vector<SwingPlace> by_x;       // the players and foes with a finite place and radius, by x
  std::vector<double> sorted_x;       // the x of each of `by_x`, in its order
  std::vector<std::uint32_t> loose;   // places in `ids` of the players and foes whose place cannot be ordered
  double widest = 0.0;                // the largest radius among `by_x`
  std::vector<std::uint32_t> near;    // the places one strike may reach, ascending
  std::vector<std::uint32_t> animals;
  std::vector<std::uint32_t> beasts;
  std::vector<ground::Solid> solids;
};

// Sorts `by_x` by x (then by place) and fills `sorted_x` beside it: the order `near_swing_places` reads.
void order_swing_places(SwingScratch& s);

// Fills `near` with the places in `ids` of the bodies a strike from (x, z) with `reach` may reach, ascending:
// those within the reach plus their radius on both axes, with a millimetre to spare for the rounding of the
// distance, and every body whose place could not be ordered; every place when the strike's own numbers are not
// finite.
void near_swing_places(SwingScratch& sc, double x, double z, double reach);

// A player's health and mana coming back over one tick: the step every player takes at the end of the swing
// system, and that an online replica runs on its own. A player past knocked down, or an entity that is no
// player, is left alone.
void vitals_step(FightParam& fight, ov_ecs::Entity entity);

void resolve_swings(FightParam fight, ov_ecs::ResMut<Wildlife> wildlife, ov_ecs::ResMut<Beasts> beasts,
                    ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<people::People> people,
                    ov_ecs::ResMut<fighters::Fights> fights, ov_ecs::ResMut<fighters::Strikes> strikes,
                    ov_ecs::Res<history::History> history, ov_ecs::Res<resources::Inputs> inputs,
                    ov_ecs::Query<const components::Player&> looks, ov_ecs::Query<const riding::Rider&> riders,
                    ov_ecs::Query<const riding::Horse&> horses, ov_ecs::Local<SwingScratch> scratch);

}  // namespace ov_sim::systems::combat
