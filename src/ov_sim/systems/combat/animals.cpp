/*
 * Applies the outcome of blows on players, wild animals and herd beasts. A blow on a creature
 * lowers its health and sends a hit event; then it either dies, which sends a death event and
 * drops meat, or is driven off from a threat point. Wild animals also record which player and
 * skill took how much health, and that record is paid out on death, so damage has to be credited
 * before the kill. Beasts react as a herd: a hit on one can alarm all its living members.
 */
#include "ov_sim/systems/combat/animals.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/rules/beast_motion.hpp"
#include "ov_sim/systems/combat/awards.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/tick.hpp"

#include <cmath>

namespace ov_sim::systems::combat {

namespace {

namespace items = ov_rules::items;

// The point a hurt creature flees from: its attacker when that is a player, else 1 m east of it.
std::pair<double, double> threat_point(const FightParam& fight, std::uint32_t attacker_id, double x, double z) {
  // The query result is used without a check, so this relies on `entity_of_id` giving only
  // entities that `players` holds.
  if (const std::optional<ov_ecs::Entity> e = entity_of_id(fight, attacker_id)) {
    const auto player = fight.players.get(*e);
    return {std::get<1>(*player).x, std::get<1>(*player).z};
  }
  return {x + 1.0, z};
}

}  // namespace

// Refusing the dead here keeps a carcass from being hit again through `hit_wild_animal`, and so
// from dropping meat twice.
bool strikable(const life::WildAnimal& animal) {
  return (animal.kind == life::WildKind::Rabbit || animal.kind == life::WildKind::Deer) &&
         animal.state != life::WildState::Dead;
}

void credit_wild_damage(FightParam& fight, life::WildAnimal& animal, std::uint32_t attacker, std::uint8_t skill) {
  const double h = ov_base::max_num(animal.health, 0.0);
  // `credited_health` is the lowest health already accounted for, so only a new low counts and
  // regained health is not credited twice. Clamping at 0 leaves overkill out: with 5 credited, a
  // maximum of 20 and health now -10, the loss is 5 and the share 0.25.
  if (h >= animal.credited_health) return;
  const double lost = animal.credited_health - h;
  // The mark moves before the attacker is looked at, so damage by nobody in particular is used up
  // and does not go to whoever strikes next.
  animal.credited_health = h;
  if (attacker == 0 || skill == Blow::kNoSkill) return;
  const std::optional<ov_ecs::Entity> player = entity_of_id(fight, attacker);
  if (!player) return;
  const double share = std::min(lost / ov_base::max_num(animal.max_health, 1.0), 1.0);
  add_contribution(animal.shares, attacker, skill, share);
  award_by_rank_gap(fight, *player, skill, 1, share);
}

void player_blow_on_player(FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target, double damage,
                           bool heavy) {
  if (attacker == target) return;
  const auto from = fight.players.get(attacker);
  if (!from) return;
  // This compares the order of the state numbers: a knocked-down target can still be hit, but one
  // in any higher state cannot.
  if (const auto to = fight.players.get(target); to && std::get<3>(*to).state > ov_sim::fighting::kCombatKnockedDown) {
    return;
  }
  const std::uint32_t attacker_id = std::get<0>(*from).value;
  const GuardResult result =
      guard_blow(fight, target, std::get<1>(*from).x, std::get<1>(*from).z, attacker_id, damage, heavy);
  switch (result) {
    // Only an open hit does damage here, and at half strength: a blow of 20 takes 10, although the
    // guard was tested against the full 20.
    case GuardResult::Open: hurt(fight, target, damage * 0.5, attacker_id, false); return;
    case GuardResult::Parried: {
      // A parry rebounds on the attacker, whose own combat state is replaced and timed from zero.
      ov_sim::fighting::Combat& combat = std::get<3>(*fight.players.get(attacker));
      combat.aux_flag = 0;
      combat.state = 8;
      combat.state_time = 0.0;
      combat.state_duration = tune::guard_break_time(*fight.tuning);
      return;
    }
    case GuardResult::Blocked: return;
  }
  // Every case above returns, so this is reached only by a value outside the enumeration.
  ov_base::fatal("a guard result past the three");
}

void hit_wild_animal(FightParam& fight, Wildlife& wildlife, std::uint32_t attacker_id, std::uint32_t animal_id,
                     double damage, std::uint32_t flags) {
  const auto found = wildlife.animals.find(animal_id);
  if (found == wildlife.animals.end()) return;
  life::WildAnimal& animal = found->second;
  if (!strikable(animal)) return;
  animal.health -= damage;
  // `flags` is packed: the top byte is the skill, the low byte the ranged value, and `kWildBleeds`
  // and `kWildLimps` are tested as bits. For example, 0x03000001 carries skill 3 and ranged 1. The
  // credit must come before the kill below, which empties the shares.
  credit_wild_damage(fight, animal, attacker_id, static_cast<std::uint8_t>(flags >> 24));
  events::send(*fight.events, AnimalHit{.damage = damage, .x = animal.x, .y = animal.y + 0.5, .z = animal.z,
                                        .animal = animal_id, .attacker = attacker_id,
                                        .kind = static_cast<std::uint8_t>(animal.kind),
                                        .ranged = static_cast<std::uint8_t>(flags & 0xFF)});
  if ((flags & kWildBleeds) != 0) {
    animal.bleed_left = tune::burn_time(*fight.tuning);
    animal.attacker = attacker_id;
  }
  if ((flags & kWildLimps) != 0) animal.limp_left = life::kLimpTime;
  if (animal.health <= 0.0) {
    kill_wild_animal(fight, wildlife, animal, attacker_id);
    return;
  }
  const auto [tx, tz] = threat_point(fight, attacker_id, animal.x, animal.z);
  animal.threat_x = tx;
  animal.threat_z = tz;
  animal.calm_time = 0.0;
  // A further hit during flight renews the threat point and the calm time but lets the time in the
  // state run on.
  if (animal.state != life::WildState::Fleeing) animal.state_time = 0.0;
  animal.state = life::WildState::Fleeing;
}

void kill_wild_animal(FightParam& fight, Wildlife& wildlife, life::WildAnimal& animal, std::uint32_t killer) {
  if (animal.state != life::WildState::Dead) animal.state_time = 0.0;
  animal.state = life::WildState::Dead;
  // A moved-from vector has unspecified contents, so the clear that follows is what guarantees the
  // shares cannot be paid a second time.
  std::vector<ov_sim::fighting::Contribution> shares = std::move(animal.shares);
  animal.shares.clear();
  award_shares(fight, shares, 1, 0);
  animal.vel_x = 0.0;
  animal.vel_z = 0.0;
  events::send(*fight.events, WildKilled{.x = animal.x, .y = animal.y, .z = animal.z, .life_id = animal.life_id,
                                         .killer = killer, .kind = static_cast<std::uint8_t>(animal.kind)});
  // One piece is the base, and a player's gear scales it before rounding half up: a factor of 1.4
  // still gives 1, and 1.5 gives 2.
  double meat = 1.0;
  if (const std::optional<ov_ecs::Entity> player = entity_of_id(fight, killer)) {
    meat = gear_factor(std::get<5>(*fight.players.get(*player)), items::EffectKind::GameMeat);
  }
  belongings::drop_loot(*fight.ids, *fight.loot, *fight.events, **fight.ground,
                        animal.kind == life::WildKind::Deer ? items::kMeatLarge : items::kMeatSmall,
                        ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_up(meat)), animal.x, animal.z, 0,
                        belongings::DropPoint{animal.x, animal.y, animal.z});
  // The slot is put to rest only if its roster still exists and is long enough. The dead animal
  // itself stays in `wildlife.animals`.
  const auto roster = wildlife.rosters.find(animal.cell);
  if (roster != wildlife.rosters.end() && animal.slot < roster->second.size()) {
    life::WildSlot& slot = roster->second[animal.slot];
    slot.live_id = 0;
    slot.resting = 1;
    slot.rest_left = 300;
  }
}

BeastPose beast_pose(const ground::WorldAccess& ground, const life::Beast& beast, std::uint64_t now) {
  // A beast's position is worked out from its movement for the given tick, not read from a stored
  // point. Lying down lowers the height to 0.6 of standing but keeps the radius.
  const life::Point at = life::beast_position_at(beast, static_cast<std::int64_t>(now));
  const life::BeastKind& kind = life::beast_kind(beast.kind);
  return {at.x, ground.height_at(at.x, at.z), at.z, kind.radius,
          kind.height * (beast.state == life::BeastState::Lying ? 0.6 : 1.0)};
}

void hit_beast(FightParam& fight, Beasts& beasts, const world_data::Realm& realm, std::uint32_t attacker_id,
               std::uint32_t beast_id, double damage) {
  const auto found = beasts.beasts.find(beast_id);
  if (found == beasts.beasts.end() || found->second.state == life::BeastState::Dead) return;
  life::Beast& beast = found->second;
  const std::uint64_t now = fight.clock->ticks;
  const auto now_tick = static_cast<std::int64_t>(now);
  // The pose is taken before anything changes, because the death branch overwrites the movement it
  // is derived from.
  const BeastPose pose = beast_pose(**fight.ground, beast, now);
  beast.health -= damage;
  events::send(*fight.events, BeastHit{.damage = damage, .x = pose.x, .y = pose.y + 0.6 * pose.height, .z = pose.z,
                                       .beast = beast_id, .attacker = attacker_id, .kind = beast.kind});
  const auto [tx, tz] = threat_point(fight, attacker_id, pose.x, pose.z);

  if (beast.health <= 0.0) {
    // Making both ends of the movement the same point, with no speed, pins the carcass where the
    // blow landed.
    beast.from_x = beast.target_x = pose.x;
    beast.from_z = beast.target_z = pose.z;
    beast.speed = 0.0;
    beast.phase_start = now_tick;
    beast.state = life::BeastState::Dead;
    beast.lying_since.reset();
    beast.next_think = now_tick + 1201;
    beasts.killed_today[beast.herd].insert(beast.slot);
    BeastSlain slain{.x = pose.x, .y = pose.y, .z = pose.z, .beast = beast_id, .attacker = attacker_id,
                     .worth = life::beast_kind(beast.kind).worth, .kind = beast.kind};
    if (realm && beast.herd < realm->herds.size()) {
      const ov_realm::Herd& herd = realm->herds[beast.herd];
      slain.herd_known = 1;
      slain.owner = herd.home_place;
      slain.second_known = herd.household >= 0 ? 1 : 0;
      // A negative household wraps to a huge number here, so `second` has meaning only when
      // `second_known` is 1.
      slain.second = static_cast<std::uint32_t>(herd.household);
    }
    events::send(*fight.events, slain);
    const bool large = beast.kind == 1 || beast.kind == 4;
    belongings::drop_loot(*fight.ids, *fight.loot, *fight.events, **fight.ground,
                          large ? items::kMeatLarge : items::kMeatSmall, large ? 2 : 1, pose.x, pose.z, 0,
                          belongings::DropPoint{pose.x, pose.y, pose.z});
  }

  // A fatal blow gets here too, so the rest of the herd takes alarm at a death as well as at a
  // wound.
  const auto herd = beasts.herds.find(beast.herd);
  if (herd == beasts.herds.end()) return;
  life::HerdState& state = herd->second;
  // An alarm with more than 30 ticks left stands, and keeps its first threat point. With `until`
  // at 1000, a hit at tick 969 changes nothing and one at 970 starts a new alarm.
  if (state.alarm && now_tick < state.alarm->until - 30) return;
  // Draw order: the alarm's length, then one start per living member in slot order.
  state.alarm = life::HerdAlarm{tx, tz, now_tick + life::secs_to_ticks(3.5 + 2.0 * ov_sim::draw(beasts.rng))};
  for (const std::uint32_t id : state.ids) {
    const auto member = beasts.beasts.find(id);
    // Missing and dead members are passed over before the draw, so they use up no random number; a
    // beast killed just above is among them.
    if (member == beasts.beasts.end() || member->second.state == life::BeastState::Dead) continue;
    member->second.next_think = now_tick + life::secs_to_ticks(0.25 * ov_sim::draw(beasts.rng));
  }
}

}  // namespace ov_sim::systems::combat
