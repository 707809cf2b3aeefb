/*
 * Carries out the players' sword strikes for one tick and then their slow recovery of health and
 * mana. resolve_swings takes a snapshot of all ids, indexes the bodies by x, and goes through the
 * players. For one in the Strike state it works out damage, push, reach and arc, then tries
 * bodies, wild animals, persons and beasts in turn, with in_swing as the shared test of reach and
 * angle. The marks in the striker's Combat remember which bodies, animals and beasts were already
 * hit. Blows on persons are only queued in Strikes.
 */
#include "ov_sim/systems/combat/swing.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/combat/animals.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/combat/projectiles.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_sim::systems::combat {

namespace {

using ov_rules::items::EffectKind;
using ov_sim::fighting::Combat;

// Below this pitch a player looks down at the ground it strikes.
constexpr double kLookingDown = -0.45;
// A person's body radius for the swing, and how far its feet may lie from the striker's.
constexpr double kPersonRadius = 0.36;
constexpr double kPersonHeightGap = 1.2;
// Bodies on the two sides of a cave roof are still hit within this height of each other.
constexpr double kRoofGap = 2.0;

double lerp(double a, double b, double c) { return a + (b - a) * c; }

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Everything one player's strike needs besides the player.
struct SwingContext {
  FightParam& fight;
  Wildlife& wildlife;
  Beasts& beasts;
  const world_data::Realm& realm;
  const people::People& people;
  fighters::Fights& fights;
  fighters::Strikes& strikes;
  // Shared by all strikes of the tick: each helper clears the list it fills before use, so nothing
  // in `near`, `animals` or `beasts` outlives the strike it was gathered for.
  SwingScratch& scratch;
};

// The striker as the strike sees it: where it stands (not rewound), its facing and the strike's numbers.
struct Striker {
  ov_ecs::Entity entity;
  std::uint32_t id = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  bool roofed = false;
  bool heavy = false;
  // Set from strike_values, then scaled by gear, skill and mount; this has to be finished before
  // the first strike helper runs, since they all read it.
  StrikeValues values;

  bool reaches(double tx, double tz, double r) const {
    return in_swing(x, z, heading, values.reach, values.arc, tx, tz, r);
  }
  // Two bodies both under a roof or both in the open pass at any height. Otherwise the gap
  // decides: a striker in the open at y = 0 reaches a roofed target at y = -1.5 but not one at y =
  // -3.
  bool same_ground(bool target_roofed, double ty) const {
    return target_roofed == roofed || std::fabs(ty - y) <= kRoofGap;
  }
};

// Orders the players and foes of the tick by where they stand, so that a strike judged by the present bodies
// looks only at those beside it. Nothing in this system moves a body, spawns a being or changes what it is, so
// the order holds for the whole tick; states can change with earlier blows and are checked at each strike.
void index_swing_bodies(FightParam& fight, SwingScratch& s) {
  s.by_x.clear();
  s.loose.clear();
  s.widest = 0.0;
  // k is the position in `ids`, not an id. Sorting by k later therefore gives back the order of
  // the snapshot.
  for (std::uint32_t k = 0; k < s.ids.size(); ++k) {
    const ov_ecs::Entity entity = s.ids[k].second;
    const components::Body* body = nullptr;
    if (const auto player = fight.players.get(entity)) {
      body = &std::get<1>(*player);
    } else if (const auto foe = fight.foes.get(entity)) {
      body = &std::get<2>(*foe);
    } else {
      continue;  // neither: no strike takes it
    }
    // A place or radius that is not finite would break the sort or the search window, so such a
    // body goes to `loose` and is offered to every strike judged by present bodies.
    if (std::isfinite(body->x) && std::isfinite(body->z) && std::isfinite(body->radius) && body->radius >= 0.0) {
      s.by_x.push_back({k, body->x, body->z, body->radius});
      // The search window is widened by the largest radius, so that a wide body whose centre lies
      // outside the reach is still found.
      s.widest = ov_base::max_num(s.widest, body->radius);
    } else {
      s.loose.push_back(k);
    }
  }
  order_swing_places(s);
}

// Candidates are filtered by marks, kind and state first, then by place, and a body that passes is
// marked and struck. States are read here and not in the index, because an earlier blow of the
// same tick may have changed them.
void strike_bodies(SwingContext& c, const Striker& s, const history::HistorySlot* slot) {
  FightParam& fight = c.fight;
  const ground::WorldAccess& ground = **fight.ground;
  // Judged by the present bodies, a strike looks only at those the index puts within reach; judged by a
  // rewound world, at every being.
  if (slot == nullptr) {
    near_swing_places(c.scratch, s.x, s.z, s.values.reach);
  } else {
    // The index knows only present places; a foe that has since walked away may have stood within
    // reach in the rewound world, so nobody can be left out beforehand.
    c.scratch.near.clear();
    for (std::uint32_t k = 0; k < c.scratch.ids.size(); ++k) c.scratch.near.push_back(k);
  }
  for (const std::uint32_t k : c.scratch.near) {
    const auto& [id, entity] = c.scratch.ids[k];
    // The striker never hits itself, and whoever is already in its marks is passed over.
    if (id == s.id || contains(std::get<3>(*fight.players.get(s.entity)).marks, id)) continue;
    const components::Body* body = nullptr;
    const auto player = fight.players.get(entity);
    if (player) {
      // Without friendly fire no player is a target; with it, those in a state beyond knocked down
      // are still left out.
      if (!fight.options->friendlyFire || std::get<3>(*player).state > ov_sim::fighting::kCombatKnockedDown) continue;
      body = &std::get<1>(*player);
    } else if (const auto foe = fight.foes.get(entity)) {
      const std::uint8_t state = std::get<4>(*foe).state;
      if (state == ov_sim::fighting::kFoeWaiting || state == ov_sim::fighting::kFoeKilled) continue;
      body = &std::get<2>(*foe);
    } else {
      continue;
    }
    double x = body->x;
    double y = body->y;
    double z = body->z;
    // Only the place is rewound. Radius and state stay those of the present, and a body the record
    // does not hold is judged where it stands now.
    if (slot != nullptr) {
      if (const auto at = slot->position_of(id)) {
        x = (*at)[0];
        y = (*at)[1];
        z = (*at)[2];
      }
    }
    if (!s.reaches(x, z, body->radius) || !s.same_ground(ground.under_roof(x, z, y), y)) continue;
    // The mark goes in with the hit, so while it stays there the later ticks of the strike pass
    // this body over.
    std::get<3>(*fight.players.get(s.entity)).marks.push_back(id);
    if (player) {
      player_blow_on_player(fight, s.entity, entity, s.values.damage, s.heavy);
    } else {
      apply_blow(fight, s.entity, entity, s.values.damage, s.values.push,
                 {.heavy = s.heavy, .stagger_time = s.values.stagger_time, .skill = 0});
    }
  }
}

// Works in two passes: ids are gathered first and struck afterwards, because hit_wild_animal gets
// the whole Wildlife to change and must not do so while its map is being walked.
void strike_animals(SwingContext& c, const Striker& s) {
  c.scratch.animals.clear();
  for (const auto& [id, a] : c.wildlife.animals) {
    if (!strikable(a)) continue;
    // A coarse filter by distance alone; the extra 0.6 m covers the larger of the two body radii
    // used below, 0.55.
    if (std::hypot(a.x - s.x, a.z - s.z) <= s.values.reach + 0.6) c.scratch.animals.push_back(id);
  }
  for (const std::uint32_t id : c.scratch.animals) {
    Combat& combat = std::get<3>(*c.fight.players.get(s.entity));
    if (contains(combat.marks, id)) continue;
    const life::WildAnimal& a = c.wildlife.animals.at(id);
    const double radius = a.kind == life::WildKind::Rabbit ? 0.25 : 0.55;
    if (!s.reaches(a.x, a.z, radius) || !s.same_ground(a.in_cave != 0, a.y)) continue;
    combat.marks.push_back(id);
    hit_wild_animal(c.fight, c.wildlife, s.id, id, s.values.damage, 0);
  }
}

// Persons are not looked up as entities here: they are known by realm_index, and a blow on one
// becomes an entry in Strikes with the striker's id instead of being applied on the spot.
void strike_persons(SwingContext& c, const Striker& s) {
  const ground::WorldAccess& ground = **c.fight.ground;
  for (const people::Person& person : c.people.persons) {
    // Out of reach of blows: gone, held by an act, indoors, or already fighting.
    if (person.gone != 0 || person.held != 0 || person.indoors != 0) continue;
    if (c.fights.fighters.contains(person.realm_index)) continue;
    // The person's own ground height comes first when it is set; the terrain height stands in
    // otherwise.
    const double foot = person.ground_y ? *person.ground_y : ground.height_at(person.x, person.z);
    if (std::fabs(foot - s.y) > kPersonHeightGap || !s.reaches(person.x, person.z, kPersonRadius)) continue;
    std::vector<std::uint32_t>& struck = c.fights.swing_struck[s.id];
    if (contains(struck, person.realm_index)) continue;
    struck.push_back(person.realm_index);
    c.strikes.list.push_back({.heavy = s.heavy ? 1u : 0u, .stagger_time = s.values.stagger_time,
                              .damage = s.values.damage, .push = s.values.push, .striker = s.id,
                              .person = person.realm_index});
  }
}

// Same two passes as for the animals. A beast's place is not stored but worked out by beast_pose
// from the current tick, once for the coarse filter and again for the real test.
void strike_beasts(SwingContext& c, const Striker& s) {
  const std::uint64_t now = c.fight.clock->ticks;
  const ground::WorldAccess& ground = **c.fight.ground;
  c.scratch.beasts.clear();
  for (const auto& [id, b] : c.beasts.beasts) {
    if (b.state == life::BeastState::Dead) continue;
    const BeastPose pose = beast_pose(ground, b, now);
    if (std::hypot(pose.x - s.x, pose.z - s.z) <= s.values.reach + 1.0) c.scratch.beasts.push_back(id);
  }
  for (const std::uint32_t id : c.scratch.beasts) {
    Combat& combat = std::get<3>(*c.fight.players.get(s.entity));
    if (contains(combat.marks, id)) continue;
    const BeastPose pose = beast_pose(ground, c.beasts.beasts.at(id), now);
    // Height alone decides here, with no look at roofs: a beast more than 2 m above or below the
    // striker is out.
    if (!s.reaches(pose.x, pose.z, pose.radius) || std::fabs(pose.y - s.y) > kRoofGap) continue;
    combat.marks.push_back(id);
    hit_beast(c.fight, c.beasts, c.realm, s.id, id, s.values.damage);
  }
}

// Halfway through a strike that hit nothing: the sound of the blade on a wall, or on the ground.
void impact_check(SwingContext& c, const Striker& s, bool looks_down) {
  FightParam& fight = c.fight;
  const ground::WorldAccess& ground = **fight.ground;
  const Tuning& t = *fight.tuning;
  const double reach = tune::swing_solid_reach(t);
  ground.solids_near(s.x, s.z, reach, c.scratch.solids);
  const ground::Solid* nearest = nullptr;
  double nearest_distance = 0.0;
  for (const ground::Solid& solid : c.scratch.solids) {
    // Measured to the solid's surface, so it is negative when the striker stands inside the
    // radius.
    const double distance = std::hypot(solid.x - s.x, solid.z - s.z) - solid.radius;
    if (distance > 0.85 * reach) continue;
    // Both parts are negated because heading 0 faces -z: a solid straight towards -z gets the
    // bearing 0.
    const double bearing = ov_base::atan2(-(solid.x - s.x), -(solid.z - s.z));
    if (std::fabs(ov_base::wrap_angle(bearing - s.heading)) > tune::swing_solid_arc(t) * std::numbers::pi / 180.0 / 2.0) {
      continue;
    }
    if (nearest == nullptr || distance < nearest_distance) {
      nearest = &solid;
      nearest_distance = distance;
    }
  }
  const Combat& combat = std::get<3>(*fight.players.get(s.entity));
  if (nearest != nullptr) {
    double px = nearest->x;
    double pz = nearest->z;
    const double length = std::hypot(s.x - nearest->x, s.z - nearest->z);
    // Moves the point from the solid's centre to the side facing the striker. Standing right on
    // the centre gives no direction, so the point then stays there and nothing is divided by zero.
    if (length > 1e-6) {
      px += (s.x - nearest->x) / length * nearest->radius;
      pz += (s.z - nearest->z) / length * nearest->radius;
    }
    events::send(*fight.events, SwingImpact{.x = px, .y = s.y + 1.1, .z = pz, .player = s.id,
                                            .code = static_cast<std::uint8_t>(nearest->material)});
  } else if (combat.combo == 2 || combat.combo == 3 || looks_down) {
    // The point lies 1.3 m ahead: at heading 0 that is (x, z - 1.3).
    const double px = s.x - 1.3 * ov_base::sin(s.heading);
    const double pz = s.z - 1.3 * ov_base::cos(s.heading);
    events::send(*fight.events,
                 SwingImpact{.x = px, .y = ground.floor_height(px, pz, s.y), .z = pz, .player = s.id,
                             .code = static_cast<std::uint8_t>(ground.arena_surface(px, pz))});
  }
}

// Health and mana coming back; for every player that is still in the fight.
void upkeep(FightParam& fight, ov_ecs::Entity entity) {
  const auto found = fight.players.get(entity);
  if (!found) return;
  auto& [id, body, health, combat, vitals, gear] = *found;
  if (combat.state > ov_sim::fighting::kCombatKnockedDown) return;
  const Tuning& t = *fight.tuning;
  const LevelCurve& curve = *fight.curve;
  // Health returns only after the delay since the last hurt has passed, and never from zero, so
  // this cannot bring back the dead.
  if (fight.options->healthRegen && health.current > 0.0 && health.current < health.maximum &&
      fight.clock->ticks - static_cast<std::uint64_t>(vitals.last_hurt) >=
          static_cast<std::uint64_t>(tune::regen_delay(t) * kTicksPerSecond)) {
    health.current = std::min(health.maximum, health.current + tune::regen_rate(t) * health.maximum *
                                                                   gear_factor(gear, EffectKind::HealthRegen) / kTicksPerSecond);
    if (const auto wounds = fight.wounds.get(entity)) {
      // Healing takes the oldest wounds first: adding nothing trims the list to the health still missing.
      belongings::Wounds& list = std::get<0>(*wounds);
      // Excess is how much the wounds add up to beyond the missing health. At 90 of 100 with
      // wounds of 8 and 6 it is 14 - 10 = 4, so the oldest shrinks to 4 and the sum is 10 again.
      double excess = -ov_base::max_num(health.maximum - health.current, 0.0);
      for (const belongings::Wound& w : list.list) excess += w.amount;
      while (excess > 1e-6 && !list.list.empty()) {
        belongings::Wound& oldest = list.list.front();
        const double g = std::isnan(excess) ? oldest.amount : std::min(oldest.amount, excess);
        // A remainder of a millionth or less counts as nothing, and the wound is removed whole
        // instead of being left as a crumb.
        if (oldest.amount - g > 1e-6) {
          oldest.amount -= g;
          break;
        }
        excess -= g;
        list.list.erase(list.list.begin());
      }
    }
  }
  // While the wait runs no mana comes back, and the tick that brings it to zero gives none either.
  if (vitals.mana_wait > 0.0) {
    vitals.mana_wait = ov_base::max_num(vitals.mana_wait - kTickSeconds, 0.0);
    return;
  }
  const ov_rules::progress::SkillLevels l = ov_rules::progress::skill_levels(curve.thresholds, gear.experience);
  // Levels of 3 and 4 give 2.1 + 2.8 + 10 = 14.9, rounded down to 14, so k = 4 whole points.
  const double k = std::floor(0.7 * static_cast<double>(l[2]) + 0.7 * static_cast<double>(l[3]) + 10.0) - 10.0;
  const double most = tune::base_mana(t) + k * tune::mana_per_point(curve);
  // The added 1 lets mana return even at k = 0. The cap also pulls down mana that stands above the
  // present maximum.
  vitals.mana = std::min(most, vitals.mana + (k * tune::mana_regen_per_level(curve) + 1.0) * tune::mana_regen(t) / kTicksPerSecond);
}

}  // namespace

// Equal x is settled by place, so the order does not depend on how the sort treats ties. sorted_x
// must match by_x entry for entry, because near_swing_places searches the one and reads the other
// at the same position.
void order_swing_places(SwingScratch& s) {
  std::sort(s.by_x.begin(), s.by_x.end(), [](const SwingPlace& a, const SwingPlace& b) {
    return a.x < b.x || (a.x == b.x && a.place < b.place);
  });
  s.sorted_x.clear();
  for (const SwingPlace& p : s.by_x) s.sorted_x.push_back(p.x);
}

// Gives a superset of the bodies a strike can reach and leaves the exact test to the caller. It
// needs order_swing_places to have run since by_x last changed.
void near_swing_places(SwingScratch& sc, double x, double z, double strike_reach) {
  sc.near.clear();
  // Widens the box by a millimetre and a share of the coordinates, so rounding cannot drop a body
  // the exact test would accept.
  const double slack = 1e-3 + 1e-9 * (std::fabs(x) + std::fabs(z));
  const double reach = strike_reach + slack;
  // With such numbers no window can be formed, so every place is handed over.
  if (!std::isfinite(x) || !std::isfinite(z) || !(reach >= 0.0) || !std::isfinite(reach)) {
    for (std::uint32_t k = 0; k < sc.ids.size(); ++k) sc.near.push_back(k);
    return;
  }
  // At x = 0 with a reach of 2 and a widest radius of 0.5, the window runs from about -2.5 to 2.5.
  // Inside it each body is then held to its own radius, on x and on z.
  const auto first = std::lower_bound(sc.sorted_x.begin(), sc.sorted_x.end(), x - reach - sc.widest);
  const auto last = std::upper_bound(first, sc.sorted_x.end(), x + reach + sc.widest);
  for (auto it = first; it != last; ++it) {
    const SwingPlace& p = sc.by_x[static_cast<std::size_t>(it - sc.sorted_x.begin())];
    const double r = reach + p.radius;
    if (std::fabs(p.x - x) > r || std::fabs(p.z - z) > r) continue;
    sc.near.push_back(p.place);
  }
  sc.near.insert(sc.near.end(), sc.loose.begin(), sc.loose.end());
  // Brings the places from x order back to that of `ids`, so the order of blows does not depend on
  // where the bodies stand.
  std::sort(sc.near.begin(), sc.near.end());
}

void vitals_step(FightParam& fight, ov_ecs::Entity entity) { upkeep(fight, entity); }

// From combo 3 on the strike is heavy: charge slides damage, push and stagger time between their
// two ends, so 0.5 gives the middle, while reach and arc are fixed. The light swings ignore charge
// and have no stagger time.
StrikeValues strike_values(const Tuning& t, std::uint8_t combo, double charge) {
  if (combo >= 3) {
    return {lerp(t.charge_a_min, t.charge_a_max, charge), lerp(t.charge_b_min, t.charge_b_max, charge),
            lerp(t.charge_c_min, t.charge_c_max, charge), tune::heavy_reach(t), tune::heavy_arc(t)};
  }
  // The light profiles lie in the table one after another, seven numbers each: wind-up, strike and after
  // times, damage, push, reach, arc.
  const double profiles[3][4] = {{t.swing1_damage, t.swing1_push, t.swing1_reach, t.swing1_arc},
                                 {t.swing2_damage, t.swing2_push, t.swing2_reach, t.swing2_arc},
                                 {t.swing3_damage, t.swing3_push, t.swing3_reach, t.swing3_arc}};
  const double* p = profiles[combo % 3];
  return {p[0], p[1], 0.0, p[2], p[3]};
}

// The target's radius counts for the reach but not for the arc. With a reach of 2, a body of
// radius 0.4 is reached up to 2.4 m away; with an arc of 90 degrees its centre must lie within 45
// degrees of the heading.
bool in_swing(double x, double z, double heading, double reach, double arc_deg, double tx, double tz, double r) {
  if (std::hypot(tx - x, tz - z) - r > reach) return false;
  const double bearing = ov_base::atan2(-(tx - x), -(tz - z));
  return std::fabs(ov_base::wrap_angle(bearing - heading)) <= arc_deg * std::numbers::pi / 180.0 / 2.0;
}

void resolve_swings(FightParam fight, ov_ecs::ResMut<Wildlife> wildlife, ov_ecs::ResMut<Beasts> beasts,
                    ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<people::People> people,
                    ov_ecs::ResMut<fighters::Fights> fights, ov_ecs::ResMut<fighters::Strikes> strikes,
                    ov_ecs::Res<history::History> history, ov_ecs::Res<resources::Inputs> inputs,
                    ov_ecs::Query<const components::Player&> looks, ov_ecs::Query<const riding::Rider&> riders,
                    ov_ecs::Query<const riding::Horse&> horses, ov_ecs::Local<SwingScratch> scratch) {
  SwingScratch& lists = *scratch;
  lists.ids.clear();
  for (const auto& [id, entity] : fight.ids.read().map) lists.ids.emplace_back(id, entity);
  if (lists.ids.empty()) return;
  index_swing_bodies(fight, lists);
  SwingContext c{fight, *wildlife, *beasts, *realm, *people, *fights, *strikes, lists};
  const Tuning& t = *fight.tuning;
  const ground::WorldAccess& ground = **fight.ground;
  // Players in ascending id order; the list is this tick's snapshot, each entry looked up again at use.
  for (std::size_t i = 0; i < lists.ids.size(); ++i) {
    const auto [id, entity] = lists.ids[i];
    const auto player = fight.players.get(entity);
    if (!player) continue;
    // Null stands for the present bodies, the usual case for a player without a seen tick.
    const history::HistorySlot* slot = rewind_slot(*history, seen_tick(*inputs, id), fight.clock->ticks);
    double horse_speed = 0.0;
    bool mounted = false;
    // Mounted needs all three: a horse id other than 0, a living entry for it and a Horse
    // component. If one is missing, the strike counts as made on foot.
    if (const auto rider = riders.get(entity); rider && std::get<0>(*rider).horse != 0) {
      if (const std::optional<ov_ecs::Entity> horse = entity_of(fight, std::get<0>(*rider).horse)) {
        if (const auto h = horses.get(*horse)) {
          mounted = true;
          // A horse going backwards adds nothing; a negative speed would otherwise weaken the
          // blow.
          horse_speed = ov_base::max_num(std::get<0>(*h).speed, 0.0);
        }
      }
    }
    const Combat& combat = std::get<3>(*player);
    if (combat.state == fighting::code(fighting::ActState::Strike)) {
      const components::Body& body = std::get<1>(*player);
      Striker s{.entity = entity, .id = id, .x = body.x, .y = body.y, .z = body.z, .heading = body.heading,
                .roofed = ground.under_roof(body.x, body.z, body.y), .heavy = combat.combo == 3,
                .values = strike_values(t, combat.combo, combat.charge)};
      const ov_sim::fighting::Gear& gear = std::get<5>(*player);
      s.values.damage *= gear_factor(gear, EffectKind::SwordDamage) *
                         ov_rules::progress::combat_stats(*fight.curve, gear.experience, tune::base_health(t),
                                                          tune::base_mana(t))
                             .sword_damage;
      if (mounted) {
        // At half of full speed with a mounted damage factor of 1.5, push grows by 1.5 and damage
        // by 1 + 0.5 * 0.5 = 1.25. Reach and arc are replaced whatever the speed.
        const double share = horse_speed / tune::mount_speed_full(t);
        s.values.push *= 1.0 + share;
        s.values.damage *= 1.0 + (tune::mounted_damage(t) - 1.0) * share;
        s.values.reach = tune::mounted_reach(t);
        s.values.arc = tune::mounted_arc(t);
      }
      strike_bodies(c, s, slot);
      strike_animals(c, s);
      if (std::get<3>(*fight.players.get(entity)).marks.empty()) fights->swing_struck.erase(id);
      strike_persons(c, s);
      strike_beasts(c, s);
      Combat& now = std::get<3>(*fight.players.get(entity));
      // aux_flag lets this through once, in the first tick at or past the middle of the strike, so
      // a blade sounds at most once while the flag stays set.
      if (now.aux_flag == 0 && now.state_time >= now.state_duration * 0.5) {
        now.aux_flag = 1;
        if (now.marks.empty()) {
          const auto look = looks.get(entity);
          impact_check(c, s, look && std::get<0>(*look).pitch < kLookingDown);
        }
      }
    }
    // Runs for every player, striking or not, and after the player's own strike; upkeep itself
    // turns away those out of the fight.
    upkeep(fight, entity);
  }
}

}  // namespace ov_sim::systems::combat
