/*
 * Turns the spell page a player holds into paid mana, flying bolts, healing and Nature experience.
 * A cast runs in two steps: `cast_spell` takes the base cost and enters the cast state, and
 * `release_spell` later looks the spell up again, pays for the charge and branches on whether the
 * spell has a flight. Bolts end in `launch_projectile`; both healing spells end in `heal_player`,
 * Mend at once and Healing wind through the area that `apply_healing_wind` must be given
 * afterwards. Wound lists tie health to experience: they are trimmed to the missing health before
 * a heal uses them up.
 */
#include "ov_sim/systems/player/spells.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/systems/combat/awards.hpp"

#include <cmath>

namespace ov_sim::systems::player {

namespace tune {

SwingTimes swing_times(const Tuning& t, std::uint8_t combo) {
  switch (combo) {
    case 0:
      return {t.swing1_wind_up, t.swing1_strike, t.swing1_recover};
    case 1:
      return {t.swing2_wind_up, t.swing2_strike, t.swing2_recover};
    case 2:
      return {t.swing3_wind_up, t.swing3_strike, t.swing3_recover};
    case 3:
      // The heavy swing is combo step 3 and takes its times through the accessors; its wind-up is
      // zero, so the strike starts at once.
      return {0.0, heavy_strike_time(t), heavy_recover_time(t)};
    default:
      ov_base::fatal("combo step {} has no swing times", combo);
  }
}

SpellCosts spell_costs(const Tuning& t, Spell spell) {
  switch (spell) {
    case Spell::FireBolt:
      return {t.fire_bolt_base_cost, t.fire_bolt_charge_cost, t.fire_bolt_cast_time, t.fire_bolt_recover_time};
    case Spell::IceShard:
      return {t.ice_shard_base_cost, t.ice_shard_charge_cost, t.ice_shard_cast_time, t.ice_shard_recover_time};
    case Spell::Lightning:
      return {t.lightning_base_cost, t.lightning_charge_cost, t.lightning_cast_time, t.lightning_recover_time};
    case Spell::Mend:
      return {t.mend_base_cost, t.mend_charge_cost, t.mend_cast_time, t.mend_recover_time};
    case Spell::HealingWind:
      return {t.healing_wind_base_cost, t.healing_wind_charge_cost, t.healing_wind_cast_time,
              t.healing_wind_recover_time};
    case Spell::Brambles:
      return {t.brambles_base_cost, t.brambles_charge_cost, t.brambles_cast_time, t.brambles_recover_time};
  }
  // Reached only by a value outside the listed spells, so a spell added to the enum needs a case
  // here as well as in `bolt_flight`.
  ov_base::fatal("spell {} has no costs", static_cast<int>(spell));
}

// Besides giving the numbers, the empty result steers `release_spell`: a spell without a flight
// takes one of the healing branches there.
std::optional<std::pair<double, double>> bolt_flight(const Tuning& t, Spell spell) {
  switch (spell) {
    case Spell::FireBolt:
      return std::pair{t.fire_bolt_speed, t.fire_bolt_lifetime};
    case Spell::IceShard:
      return std::pair{t.ice_shard_speed, t.ice_shard_lifetime};
    case Spell::Lightning:
      return std::pair{t.lightning_speed, t.lightning_lifetime};
    case Spell::Brambles:
      return std::pair{t.brambles_speed, t.brambles_lifetime};
    case Spell::Mend:
    case Spell::HealingWind:
      return std::nullopt;
  }
  ov_base::fatal("spell {} has no flight", static_cast<int>(spell));
}

}  // namespace tune

namespace {

using ov_rules::items::kNoItem;
using ov_rules::items::WornPlace;

// Radians, a little short of straight up or down (about 1.571), so the cosine of the pitch stays
// positive and a shot keeps some horizontal direction from its yaw.
constexpr double kPitchLimit = 1.45;
// Shots from a boat leave from a seated eye.
constexpr double kBoatEyeHeight = 0.8;
// A Healing wind reaches only bodies within this height of its centre.
constexpr double kWindHeight = 3.0;
// Wound amounts at or below this count as healed.
constexpr double kHealedWound = 1e-6;

double spell_base_health(const Tuning& t) { return combat::tune::base_health(t); }
double spell_base_mana(const Tuning& t) { return combat::tune::base_mana(t); }

// The curve's numbers of the Nature award for healing.
double nature_xp_rate(const LevelCurve& c) { return c.params[2]; }
// These four shape the level-gap factor in `wound_experience`: the limit it reaches and the number
// of levels it takes to get there, first for wounds above the healer's level, then for those
// below.
double gap_up_max(const LevelCurve& c) { return c.params[5]; }
double gap_up_span(const LevelCurve& c) { return c.params[6]; }
double gap_down_min(const LevelCurve& c) { return c.params[7]; }
double gap_down_span(const LevelCurve& c) { return c.params[8]; }

ov_rules::items::GearBonuses worn_bonuses(const fighting::Gear& gear) {
  return ov_rules::items::gear_bonuses(gear.worn);
}

// Without an input this tick the last kept view pitch is used; both sources are clamped.
double aim_pitch(const PlayerRefs& p, const resources::PlayerInput* input) {
  return ov_base::clamp(input != nullptr ? input->pitch : p.look.pitch, -kPitchLimit, kPitchLimit);
}

// Drops the wounds healed past the missing health, oldest first, so that what is left is still missing.
void trim_healed_wounds(std::vector<belongings::Wound>& list, double missing) {
  double excess = 0.0;
  for (const belongings::Wound& w : list) excess += w.amount;
  // The excess is what the wounds sum to beyond the missing health. With wounds of 10 and 5 and 8
  // missing it is 7, so the oldest drops to 3 and the total is 8 again. A sum below the missing
  // health gives a negative excess and changes nothing.
  excess -= ov_base::max_num(missing, 0.0);
  while (excess > kHealedWound && !list.empty()) {
    belongings::Wound& oldest = list.front();
    const double take = ov_base::min_num(oldest.amount, excess);
    oldest.amount -= take;
    excess -= take;
    // A wound with something left has absorbed the whole excess, so the loop is done; otherwise
    // the emptied wound is removed and the next one becomes the oldest.
    if (oldest.amount > kHealedWound) break;
    list.erase(list.begin());
  }
}

// The Nature experience of healing `healed` of a wound dealt at `level` by a healer of `healer_level`.
double wound_experience(const LevelCurve& curve, const Tuning& tuning, std::uint32_t level,
                        std::int32_t healer_level, double healed) {
  // Level 0 counts as 1, since the level multiplies the result and would otherwise cancel the
  // award.
  const double u = static_cast<double>(std::max<std::uint32_t>(level, 1));
  const double g = u - static_cast<double>(healer_level);
  // The factor is 1 at equal levels and moves linearly to its limit over the span, then stays
  // there. With a maximum of 2 and a span of 4, a wound 2 levels above the healer gives 1 + 0.5 *
  // 1 = 1.5.
  const double factor = g >= 0.0 ? 1.0 + std::min(g / gap_up_span(curve), 1.0) * (gap_up_max(curve) - 1.0)
                                 : 1.0 - std::min(-g / gap_down_span(curve), 1.0) * (1.0 - gap_down_min(curve));
  // Level 1 yields the plain divisor and each further level adds one step's share. With a divisor
  // of 100 and a step of 0.5, level 3 gives 200, so healing 50 counts as a quarter before level,
  // rate and factor are applied.
  const double foe_health = ((u - 1.0) * tune::nature_xp_level_step(tuning) + 1.0) * tune::nature_xp_divisor(tuning);
  return ov_base::min_num(healed / foe_health, 1.0) * u * nature_xp_rate(curve) * factor;
}

}  // namespace

std::optional<Spell> held_spell(const fighting::Combat& combat, const fighting::Gear& gear) {
  // Tested before the subtraction below, which would otherwise not give a valid book place for the
  // lower slots.
  if (combat.weapon < fighting::kWeaponFirstPage) return std::nullopt;
  const std::size_t place = combat.weapon - fighting::kWeaponFirstPage;
  if (place >= gear.book_places.size()) return std::nullopt;
  const ov_rules::items::ItemKind kind = gear.book_places[place];
  // The kind is checked before `item_def` looks it up.
  if (kind == kNoItem || !ov_rules::items::is_item_kind(kind)) return std::nullopt;
  const std::uint8_t spell = ov_rules::items::item_def(kind).spell;
  // An item's spell number at or past the count means it carries no spell; this also keeps the
  // cast to `Spell` within range.
  if (spell >= kSpellCount) return std::nullopt;
  return static_cast<Spell>(spell);
}

std::int32_t nature_level(const LevelCurve& curve, const fighting::Gear& gear) {
  // `level_of` answers the all-ones value for an empty curve, which is -1 here.
  return static_cast<std::int32_t>(ov_rules::progress::level_of(curve.thresholds, gear.experience[kNatureSkill]));
}

double mounted_aim(const Tuning& tuning, double yaw, double horse_heading) {
  const double arc = tune::mounted_aim_arc_deg(tuning) * ov_base::kPi / 180.0;
  // The difference is wrapped before clamping so that the two angles compare the short way round.
  // For a heading of 3.0 and a yaw of -3.0 the raw difference is -6.0 but the turn is about 0.28.
  // The sum is not wrapped again, which the sine and cosine of a launch do not mind.
  return horse_heading + ov_base::clamp(ov_base::wrap_angle(yaw - horse_heading), -arc, arc);
}

void launch_projectile(ActionContext& context, PlayerRefs& p, fighting::ProjectileKind kind, double power,
                       double speed, double lifetime, double yaw, double pitch) {
  const Tuning& t = *context.fight.tuning;
  // The order decides: being aboard wins over riding, and riding over crouching.
  const double eye = p.aboard         ? kBoatEyeHeight
                     : p.riding       ? tune::rider_eye_height(t)
                     : p.combat.crouching ? tune::crouch_eye_height(t)
                                          : tune::eye_height(t);
  // Counted up before use, so the projectile and its event both carry the new number.
  p.combat.aux_count += 1;
  const std::uint32_t id = ids::next_id(*context.fight.ids);
  const double cos_pitch = ov_base::cos(pitch);
  // A unit vector in which yaw 0 looks along -z and positive pitch looks up; multiplying it by the
  // speed therefore gives a velocity of exactly that length.
  const double dx = -ov_base::sin(yaw) * cos_pitch;
  const double dy = ov_base::sin(pitch);
  const double dz = -ov_base::cos(yaw) * cos_pitch;
  // The shot starts 0.4 along the aim from a point 0.05 below the eye.
  const fighting::Projectile shot{.x = p.body.x + 0.4 * dx,
                                  .y = p.body.y + eye - 0.05 + 0.4 * dy,
                                  .z = p.body.z + 0.4 * dz,
                                  .vx = speed * dx,
                                  .vy = speed * dy,
                                  .vz = speed * dz,
                                  .power = power,
                                  .age = 0.0,
                                  .lifetime = lifetime,
                                  .id = id,
                                  .owner = p.id,
                                  .shot = p.combat.aux_count,
                                  .kind = kind};
  context.projectiles.list.push_back(shot);
  events::send(*context.fight.events,
               ProjectileLaunched{.power = power, .x = shot.x, .y = shot.y, .z = shot.z, .vx = shot.vx,
                                  .vy = shot.vy, .vz = shot.vz, .owner = p.id, .shot = shot.shot,
                                  .kind = static_cast<std::uint8_t>(kind)});
}

void cast_spell(const Tuning& tuning, events::Events& events, PlayerRefs& p) {
  const std::optional<Spell> spell = held_spell(p.combat, p.gear);
  if (!spell) return;
  // The refusals come before anything is written, so a refused cast costs no mana and does not
  // interrupt the current state.
  if (p.gear.worn_at(WornPlace::Staff) == kNoItem) {
    events::send(events, NoSpellbook{p.id});
    return;
  }
  const tune::SpellCosts costs = tune::spell_costs(tuning, *spell);
  const double cost = costs.base_cost * worn_bonuses(p.gear).mana_cost;
  // Mana equal to the cost is enough: a cost of 10 with 10 mana casts and leaves 0.
  if (cost > p.vitals.mana) {
    events::send(events, NoMana{p.id});
    return;
  }
  p.vitals.mana = ov_base::max_num(p.vitals.mana - cost, 0.0);
  // Regeneration waits anew from each paid cast.
  p.vitals.mana_wait = tune::mana_regen_delay(tuning);
  p.combat.blocking = false;
  p.combat.state = code(ActState::Cast);
  p.combat.state_time = 0.0;
  p.combat.state_duration = costs.cast_time;
  events::send(events, SpellCast{p.id, static_cast<std::uint8_t>(*spell)});
}

HealingWindArea release_spell(ActionContext& context, PlayerRefs& p, const resources::PlayerInput* input,
                              double charge) {
  const Tuning& t = *context.fight.tuning;
  const LevelCurve& curve = *context.fight.curve;
  events::Events& events = *context.fight.events;
  fighting::Combat& c = p.combat;
  // Cleared before any return so that no exit leaves an old charge behind; `charge` came by value
  // and is unaffected.
  c.charge = 0.0;
  HealingWindArea area{};
  const std::optional<Spell> spell = held_spell(c, p.gear);
  // The page can be gone by the release, as the spell is looked up afresh. The player then goes
  // idle without a recovery, and the base cost paid at the start is not given back.
  if (!spell) {
    c.state = code(ActState::Idle);
    c.state_time = 0.0;
    c.state_duration = 0.0;
    return area;
  }
  const tune::SpellCosts costs = tune::spell_costs(t, *spell);
  const ov_rules::items::GearBonuses bonuses = worn_bonuses(p.gear);
  const double unit = costs.charge_cost * bonuses.mana_cost;
  // What the mana left can pay of the charge; a charge the mana cannot be divided by (0 / 0) is paid whole.
  const double used = ov_base::max_num(ov_base::min_num(charge, p.vitals.mana / unit), 0.0);
  // An uncharged release neither costs mana nor restarts the regeneration delay. For a charge of 1
  // at 20 mana per unit with 5 mana left, `used` is 0.25, all 5 are spent and the strength below
  // becomes 1.25.
  if (used > 0.0) {
    p.vitals.mana = ov_base::max_num(p.vitals.mana - unit * used, 0.0);
    p.vitals.mana_wait = tune::mana_regen_delay(t);
  }
  // Base strength is 1, already covered by the cast cost; the paid charge adds to it.
  const double v = used + 1.0;
  // Gear bonus times the stat from experience. It enters the two healing amounts; a bolt is
  // launched with `v` alone.
  const double power =
      bonuses.spell_damage *
      ov_rules::progress::combat_stats(curve, p.gear.experience, spell_base_health(t), spell_base_mana(t)).spell_damage;
  if (const auto flight = tune::bolt_flight(t, *spell)) {
    const double yaw = p.riding ? mounted_aim(t, input != nullptr ? input->yaw : p.body.heading, p.horse_heading)
                                : (input != nullptr ? input->yaw : p.body.heading);
    // The kind is the spell's number plus one, with numbers above 3 sharing kind 4: 0 becomes 1, 3
    // and 5 both become 4. Renumbering either enum changes what is launched.
    const auto kind = static_cast<fighting::ProjectileKind>(std::min<std::uint8_t>(static_cast<std::uint8_t>(*spell), 3) + 1);
    // A full charge makes the bolt 15% faster; its lifetime stays the same, so it also flies
    // further.
    launch_projectile(context, p, kind, v, (used * 0.15 + 1.0) * flight->first, flight->second, yaw,
                      aim_pitch(p, input));
  } else if (*spell == Spell::Mend) {
    // The caster is both healer and target. The experience is only added to the context here, not
    // awarded.
    context.nature_xp += heal_player(events, curve, t, nature_level(curve, p.gear), p.id, p.id, p.body.x, p.body.y,
                                     p.body.z, p.health, p.wounds, power * v * tune::mend_power(t), kHealedByMend);
  } else {
    // A full charge widens the radius by a quarter. Nobody is healed yet: the caller has to pass
    // the returned area on.
    const double radius = (used * 0.25 + 1.0) * tune::healing_wind_radius(t);
    events::send(events, HealingWindCast{p.body.x, p.body.y, p.body.z, radius, p.id});
    area = {p.body.x, p.body.y, p.body.z, radius, power * v * tune::healing_wind_power(t), p.id};
  }
  c.state = code(ActState::Recover);
  c.state_time = 0.0;
  c.state_duration = costs.recover_time;
  return area;
}

double heal_player(events::Events& events, const LevelCurve& curve, const Tuning& tuning, std::int32_t healer_level,
                   std::uint32_t healer, std::uint32_t target, double x, double y, double z,
                   components::Health& health, belongings::Wounds* wounds, double amount, std::uint8_t source) {
  const Healed nothing{0.0, x, y + 1.0, z, target, healer, source};
  const double missing = health.maximum - health.current;
  const double heal = ov_base::min_num(missing, ov_base::max_num(amount, 0.0));
  // A player at zero health is not revived by healing, and full health or a non-positive amount
  // leaves nothing to do. The negated test also catches a heal that is not a number. The event
  // still goes out, with 0 healed.
  if (health.current <= 0.0 || !(heal > 0.0)) {
    events::send(events, nothing);
    return 0.0;
  }
  double experience = 0.0;
  if (wounds != nullptr && !wounds->list.empty()) {
    std::vector<belongings::Wound>& list = wounds->list;
    // Must use the health missing before the heal. Continuing the example of wounds 3 and 5 with 8
    // missing, a heal of 4 uses up the first and 1 of the second, leaving 4 of wounds for 4
    // missing.
    trim_healed_wounds(list, missing);
    health.current += heal;
    double left = heal;
    // Oldest wounds heal first, each earning by its own level. Health restored beyond the recorded
    // wounds earns nothing.
    for (std::size_t k = 0; k < list.size() && left > kHealedWound; ++k) {
      const double taken = ov_base::min_num(list[k].amount, left);
      list[k].amount -= taken;
      experience += wound_experience(curve, tuning, list[k].level, healer_level, taken);
      left -= taken;
    }
    // Healing ran from the front, so the used-up wounds form a prefix and can be erased in one go.
    std::size_t healed = 0;
    while (healed < list.size() && list[healed].amount <= kHealedWound) ++healed;
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(healed));
  } else {
    // With no wounds recorded the health still rises, but the experience stays 0.
    health.current += heal;
  }
  events::send(events, Healed{heal, x, y + 1.0, z, target, healer, source});
  return experience;
}

void apply_healing_wind(ActionContext& context, const HealingWindArea& area) {
  if (area.caster == 0) return;
  combat::FightParam& fight = context.fight;
  const std::optional<ov_ecs::Entity> caster = combat::entity_of_id(fight, area.caster);
  // If the caster's entity no longer resolves, the wind heals no one.
  if (!caster) return;
  const std::int32_t level = nature_level(*fight.curve, std::get<5>(*fight.players.get(*caster)));
  const Tuning& t = *fight.tuning;
  // Summed over all targets and paid once after the loop, so every wound is weighed against the
  // level the caster had at the start.
  double experience = 0.0;
  for (const auto& [id, entity] : context.order) {
    const auto player = fight.players.get(entity);
    if (!player) continue;
    // Combat states past knocked down are left out of the wind; knocked down itself is still
    // healed.
    if (std::get<3>(*player).state > fighting::kCombatKnockedDown) continue;
    components::Body& body = std::get<1>(*player);
    // The reach is an upright cylinder around the stored centre, edges included: horizontal
    // distance against the radius, height against its own limit.
    if (std::hypot(body.x - area.x, body.z - area.z) > area.radius || std::fabs(body.y - area.y) > kWindHeight) {
      continue;
    }
    // The caster stands in the tick's order like anyone else and is told apart by id, to get the
    // scaled amount.
    const double amount = id == area.caster ? area.amount * tune::healing_wind_self_share(t) : area.amount;
    const auto wounds = fight.wounds.get(entity);
    belongings::Wounds* list = wounds ? &std::get<0>(*wounds) : nullptr;
    experience += heal_player(*fight.events, *fight.curve, t, level, area.caster, id, body.x, body.y, body.z,
                              std::get<2>(*player), list, amount, kHealedByWind);
  }
  if (experience > 0.0) award_nature_experience(fight, *caster, experience);
}

// The amount is passed on as given; `apply_healing_wind` calls this only with a positive sum.
void award_nature_experience(combat::FightParam& fight, ov_ecs::Entity entity, double amount) {
  const auto player = fight.players.get(entity);
  if (!player) return;
  combat::gain_experience(*fight.curve, *fight.tuning, *fight.events, std::get<0>(*player).value, *player,
                          kNatureSkill, amount);
}

}  // namespace ov_sim::systems::player
