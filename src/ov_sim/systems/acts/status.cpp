#include "ov_sim/systems/acts/status.hpp"

#include "ov_base/numeric.hpp"
#include "ov_rules/level_finder.hpp"
#include "ov_sim/systems/acts/internal/tick.hpp"
#include "ov_sim/systems/combat/awards.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/combat/kills.hpp"
#include "ov_sim/systems/combat/level_gaps.hpp"

#include <algorithm>

namespace ov_sim::systems::acts {

namespace {

using internal::kTick;

// The tuning entries of the status effects, under their own names (the table's fields are numbered).
double burn_damage_per_second(const Tuning& t) { return t.g5_07; }
double bramble_damage_per_second(const Tuning& t) { return t.g5_28; }
double bramble_interval(const Tuning& t) { return t.g5_29; }

bool burns(std::uint8_t kind) {
  return kind == components::kKindPerson || kind == components::kKindSkeleton || kind == components::kKindWolf ||
         kind == components::kKindBear;
}
bool gives_credit(std::uint8_t kind) {
  return kind == components::kKindSkeleton || kind == components::kKindWolf || kind == components::kKindBear;
}

// The players behind the casters' ids, remembered for the length of a run: most foes of a fight share their
// caster, and nothing in the run despawns a player or moves a row (the blows, kills and awards only change
// values), so the last caster's components stay where they were found.
class Casters {
 public:
  struct Caster {
    ov_ecs::Entity entity;
    combat::PlayerItem player;
  };

  const Caster* of(const combat::FightParam& fight, std::uint32_t id) {
    if (id != last_id_ || !known_) {
      last_id_ = id;
      known_ = true;
      // Reset before emplacing: assigning a row of references would write through them.
      last_.reset();
      if (const std::optional<ov_ecs::Entity> entity = combat::entity_of_id(fight, id)) {
        last_.emplace(Caster{*entity, *fight.players.get(*entity)});
      }
    }
    return last_ ? &*last_ : nullptr;
  }

 private:
  std::uint32_t last_id_ = 0;
  std::optional<Caster> last_{};
  bool known_ = false;
};

// What a run keeps while it walks the foes.
struct StatusRun {
  Casters casters;
  ov_rules::progress::LevelFinder levels;
  combat::LevelGapFactors gaps;
};

using FoeRow = combat::FoesQuery::Item;

// Step 3: the brambles. Returns false when the foe's turn ends here.
bool brambles(combat::FightParam& fight, StatusRun& run, ov_ecs::Entity entity, FoeRow& row) {
  auto& [id, kind, body, health, foe, stationary, dummy] = row;
  if (foe.root_time == 0.0) return true;
  foe.root_time = ov_base::max_num(foe.root_time - kTick, 0.0);
  foe.root_held -= kTick;
  if (foe.root_held > 0.0) return true;
  foe.root_held += bramble_interval(*fight.tuning);
  const double damage = bramble_damage_per_second(*fight.tuning) * bramble_interval(*fight.tuning) * foe.root_harm;
  if (const Casters::Caster* caster = run.casters.of(fight, foe.rooter)) {
    combat::apply_blow(fight, caster->entity, entity, damage, 0.0,
                       combat::Blow{.no_flinch = true, .unblockable = true, .skill = kBrambleSource});
    // The row may have moved under the blow's own look-ups: read the state again.
    return std::get<4>(*fight.foes.get(entity)).state != fighting::kFoeKilled;
  }
  if (kind.code == components::kKindPerson) return true;
  if (kind.code == kUntouchedKind) return false;
  health.current -= damage;
  if (health.current <= 0.0) {
    combat::loot_on_kill(fight, entity, 0.0, 0.0, 0);
    return false;
  }
  return true;
}

// Step 5: burning and the timers.
void burning(combat::FightParam& fight, StatusRun& run, ov_ecs::Entity entity, FoeRow& row, double rain) {
  auto& [id, kind, body, health, foe, stationary, dummy] = row;
  // The three further effect timers: the chill, the freeze and the pause after a first flinch.
  foe.slow_time = ov_base::max_num(foe.slow_time - kTick, 0.0);
  foe.hold_time = ov_base::max_num(foe.hold_time - kTick, 0.0);
  foe.engage_cooldown = ov_base::max_num(foe.engage_cooldown - kTick, 0.0);
  if (foe.burn_time <= 0.0) return;
  foe.burn_time = ov_base::max_num(foe.burn_time - (1.0 + rain) / 30.0, 0.0);
  const Casters::Caster* burner = run.casters.of(fight, foe.burner);
  const double factor =
      burner ? run.gaps.of(fight, run.levels.overall(std::get<5>(burner->player).experience), foe) : 1.0;
  health.current -= burn_damage_per_second(*fight.tuning) / 30.0 * factor;
  foe.since_hit = 0.0;
  const double remembered = health.current;
  const double lost = foe.stored_health - ov_base::max_num(health.current, 0.0);
  if (lost > 0.0) {
    foe.stored_health = ov_base::max_num(health.current, 0.0);
    if (burner && gives_credit(kind.code) && foe.no_award == 0) {
      const double share = ov_base::min_num(lost / ov_base::max_num(health.maximum, 1.0), 1.0);
      combat::add_contribution(foe.contributions, foe.burner, kFireSource, share);
      combat::award_by_rank_gap(fight, burner->player, run.levels, kFireSource, foe.foe_level, share);
    }
  }
  if (remembered > 0.0) return;
  if (dummy) {
    health.current = health.maximum;
    return;
  }
  combat::loot_on_kill(fight, entity, 0.0, 0.0, foe.burner);
}

}  // namespace

void combat_status(combat::FightParam fight, ov_ecs::Res<combat::status::PlayWeather> weather,
                   ov_ecs::Local<StatusScratch> scratch) {
  auto& list = scratch->list;
  list.clear();
  for (const auto& [id, entity] : fight.ids.read().map) list.emplace_back(id, entity);
  StatusRun run{.casters = {}, .levels = ov_rules::progress::LevelFinder(fight.curve->thresholds), .gaps = {}};
  for (const auto& [id, entity] : list) {
    std::optional<FoeRow> row = fight.foes.get(entity);
    if (!row) continue;
    fighting::Foe& foe = std::get<4>(*row);
    if (foe.state == fighting::kFoeKilled) {
      foe.root_time = 0.0;
      continue;
    }
    const std::uint8_t code = std::get<1>(*row).code;
    if (!brambles(fight, run, entity, *row)) continue;
    if (!burns(code)) continue;
    burning(fight, run, entity, *row, weather->rain);
  }
}

}  // namespace ov_sim::systems::acts
