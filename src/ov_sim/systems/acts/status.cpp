#include "ov_sim/systems/acts/status.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/level_finder.hpp"
#include "ov_sim/systems/acts/internal/tick.hpp"
#include "ov_sim/systems/combat/awards.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/systems/combat/kills.hpp"
#include "ov_sim/systems/combat/level_gaps.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <optional>

namespace ov_sim::systems::acts {

namespace {


// The tuning entries of the status effects, under their own names (the table's fields are numbered).
double burn_damage_per_second(const Tuning& t) { return t.burn_damage_per_second; }
double bramble_damage_per_second(const Tuning& t) { return t.brambles_damage; }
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
  combat::RankGapAwards awards;
  // The run's constants: seconds between bramble blows, a blow's damage before the brambles' power, the burning
  // time one tick takes (rain at full strength doubles it) and the health it eats before the level gap.
  double bramble_interval;
  double bramble_blow;
  double burn_step;
  double burn_per_tick;

  // `level_gap_factor` of the caster's blows on this foe; the last answer is kept, as runs of foes share their
  // caster's level and their own.
  double gap_factor(const combat::FightParam& fight, const Casters::Caster& caster, const fighting::Foe& foe) {
    const std::uint32_t level = levels.overall(std::get<5>(caster.player).experience);
    if (!last_gap || last_gap->attacker != level || last_gap->foe != foe.level()) {
      last_gap = LastGap{.attacker = level, .foe = foe.level(), .factor = gaps.of(fight, level, foe)};
    }
    return last_gap->factor;
  }

  struct LastGap {
    std::uint32_t attacker = 0;
    std::optional<std::uint32_t> foe;
    double factor = 1.0;
  };
  std::optional<LastGap> last_gap{};
};

using FoeRow = combat::FoesQuery::Item;

// Step 3: the brambles. Returns false when the foe's turn ends here.
bool brambles(combat::FightParam& fight, StatusRun& run, ov_ecs::Entity entity, FoeRow& row) {
  auto& [id, kind, body, health, foe, stationary, dummy] = row;
  if (foe.root_time == 0.0) return true;
  foe.root_time = ov_base::max_num(foe.root_time - kTickSeconds, 0.0);
  foe.root_held -= kTickSeconds;
  if (foe.root_held > 0.0) return true;
  foe.root_held += run.bramble_interval;
  const double damage = run.bramble_blow * foe.root_harm;
  if (const Casters::Caster* caster = run.casters.of(fight, foe.rooter)) {
    combat::apply_blow(fight, caster->player, caster->entity, entity, damage, 0.0,
                       combat::Blow{.no_flinch = true, .unblockable = true, .skill = kBrambleSource},
                       run.gap_factor(fight, *caster, foe), run.levels);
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
void burning(combat::FightParam& fight, StatusRun& run, ov_ecs::Entity entity, FoeRow& row) {
  auto& [id, kind, body, health, foe, stationary, dummy] = row;
  // The three further effect timers: the chill, the freeze and the pause after a first flinch.
  foe.slow_time = ov_base::max_num(foe.slow_time - kTickSeconds, 0.0);
  foe.hold_time = ov_base::max_num(foe.hold_time - kTickSeconds, 0.0);
  foe.engage_cooldown = ov_base::max_num(foe.engage_cooldown - kTickSeconds, 0.0);
  if (foe.burn_time <= 0.0) return;
  foe.burn_time = ov_base::max_num(foe.burn_time - run.burn_step, 0.0);
  const Casters::Caster* burner = run.casters.of(fight, foe.burner);
  const double factor = burner ? run.gap_factor(fight, *burner, foe) : 1.0;
  health.current -= run.burn_per_tick * factor;
  foe.since_hit = 0.0;
  const double remembered = health.current;
  const double lost = foe.stored_health - ov_base::max_num(health.current, 0.0);
  if (lost > 0.0) {
    foe.stored_health = ov_base::max_num(health.current, 0.0);
    if (burner && gives_credit(kind.code) && foe.no_award == 0) {
      const double share = ov_base::min_num(lost / ov_base::max_num(health.maximum, 1.0), 1.0);
      combat::add_contribution(foe.contributions, foe.burner, kFireSource, share);
      run.awards.award(fight, burner->player, run.levels, kFireSource, foe.foe_level, share);
    }
  }
  if (remembered > 0.0) return;
  if (dummy) {
    health.current = health.maximum;
    return;
  }
  combat::loot_on_kill(fight, entity, 0.0, 0.0, foe.burner);
}

// The foes of a run in the order of the ids, found without a look-up while that order is also the order of the
// foe query's tables (foes are spawned as they get their ids): a cursor walks the foe query and, in step with
// it, the entities of the same rows. An entity at the cursor takes that row; any other is looked up. Either way
// the foe gets the same row, marked in the same way, as a look-up gives.
class FoesInIdOrder {
 public:
  FoesInIdOrder(const combat::FightParam& fight, const StatusFoeEntities& entities)
      : fight_(fight), rows_(fight.foes.begin()), entities_(entities.begin()) {}

  std::optional<FoeRow> get(std::uint32_t id, ov_ecs::Entity entity) {
    // Rows whose id the walk has passed were met through look-ups: step over them.
    while (!(entities_ == std::default_sentinel) && std::get<1>(*entities_).value < id) advance();
    if (entities_ == std::default_sentinel || std::get<0>(*entities_) != entity) return fight_.foes.get(entity);
    const components::Id* at = &std::get<1>(*entities_);
    FoeRow row = *rows_;
    if (&std::get<0>(row) != at) {
      ov_base::fatal("combat status: the foe query and its entities walked apart at entity {}", entity);
    }
    advance();
    return row;
  }

 private:
  void advance() {
    ++rows_;
    ++entities_;
  }

  const combat::FightParam& fight_;
  combat::FoesQuery::iterator rows_;
  StatusFoeEntities::iterator entities_;
};

}  // namespace

void combat_status(combat::FightParam fight, ov_ecs::Res<combat::status::PlayWeather> weather,
                   StatusFoeEntities foe_entities, ov_ecs::Local<StatusScratch> scratch) {
  auto& list = scratch->list;
  const ids::IdMap& map = fight.ids.read().map;
  list.assign(map.begin(), map.end());
  StatusRun run{.casters = {},
                .levels = ov_rules::progress::LevelFinder(fight.curve->thresholds),
                .gaps = {},
                .awards = combat::RankGapAwards(*fight.curve),
                .bramble_interval = bramble_interval(*fight.tuning),
                .bramble_blow = bramble_damage_per_second(*fight.tuning) * bramble_interval(*fight.tuning),
                .burn_step = (1.0 + weather->rain) / kTicksPerSecond,
                .burn_per_tick = burn_damage_per_second(*fight.tuning) / kTicksPerSecond};
  FoesInIdOrder foes(fight, foe_entities);
  for (const auto& [id, entity] : list) {
    std::optional<FoeRow> row = foes.get(id, entity);
    if (!row) continue;
    fighting::Foe& foe = std::get<4>(*row);
    if (foe.state == fighting::kFoeKilled) {
      foe.root_time = 0.0;
      continue;
    }
    const std::uint8_t code = std::get<1>(*row).code;
    if (!brambles(fight, run, entity, *row)) continue;
    if (!burns(code)) continue;
    burning(fight, run, entity, *row);
  }
}

}  // namespace ov_sim::systems::acts
