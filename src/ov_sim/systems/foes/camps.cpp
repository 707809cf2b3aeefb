#include "ov_sim/systems/foes/camps.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_sim/systems/foes/camp_loot.hpp"
#include "ov_sim/systems/foes/spawn.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ov_sim::systems::foes::camps {

namespace {

// A camp's foes are in the world while a player is within this distance of its centre, metres.
constexpr double kCampNear = 60.0;
// The combat state of a player who is left out of the camps' distances.
constexpr std::uint8_t kCombatUnseen = 12;
// Up to this many camps the order is sorted by insertion.
constexpr std::size_t kInsertionSortCamps = 20;
// The rings the foes of a camp stand on: the first radius and the step between rings, metres.
constexpr double kFirstRing = 1.5;
constexpr double kRingStep = 0.8;
// Salts of the skeleton-role hashes, with and without a level grid.
constexpr std::uint32_t kGridRoleSalt = 0xA4C5u;
constexpr std::uint32_t kPlainRoleSalt = 0x5D1u;
// Without a level grid, the share of foes that guard in camps above tier 0.
constexpr double kPlainGuardShare = 0.25;

using Order = std::pair<double, std::uint32_t>;

std::uint32_t role_hash_coordinate(double v) {
  return static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(ov_base::round_half_up(v)));
}

// Steps 2: the camp's foes that are gone or dead leave its list; the camp that loses its last is cleared.
void note_deaths(CampLootContext& context, const CampBeings& beings, CampPlayers& players, PendingFinds& pending,
                 std::optional<double> refill) {
  for (std::uint32_t c = 0; c < context.camps.camps.size(); ++c) {
    std::size_t k = 0;
    while (k < context.camps.camps[c].foes.size()) {
      Camp& camp = context.camps.camps[c];
      const std::uint32_t id = camp.foes[k];
      const auto entry = context.ids.map.find(id);
      bool alive = false;
      if (entry != context.ids.map.end()) {
        if (const auto being = beings.get(entry->second)) alive = std::get<1>(*being).state != fighting::kFoeKilled;
      }
      if (alive) {
        ++k;
        continue;
      }
      camp.foes.erase(camp.foes.begin() + static_cast<std::ptrdiff_t>(k));
      if (camp.remaining > 0) --camp.remaining;
      ++context.camps.killed;
      camp.refill_pending = refill.has_value();
      camp.refill_in = refill.value_or(0.0);
      if (camp.remaining == 0) {
        ++context.camps.cleared;
        clear_camp(context, players, pending, c);
      }
    }
  }
}

// Step 3: the live skeletons, wolves and bears of the world, in id order.
std::uint32_t live_foes(const ids::Ids& ids, const CampBeings& beings) {
  std::uint32_t count = 0;
  for (const auto& [id, entity] : ids.map) {
    const auto being = beings.get(entity);
    if (being && components::is_foe(std::get<0>(*being)) && std::get<1>(*being).state != fighting::kFoeKilled) {
      ++count;
    }
  }
  return count;
}

// Steps 4 and 5: every camp with its distance to the nearest player who counts, nearest first, ties by index.
void order_camps(const Camps& camps, CampPlayers& players, CampOrder& scratch) {
  scratch.players.clear();
  for (auto [entity, id, body, combat, gear, finds] : players) {
    if (combat.state != kCombatUnseen) scratch.players.emplace_back(body.x, body.z);
  }
  scratch.order.clear();
  for (std::uint32_t c = 0; c < camps.camps.size(); ++c) {
    double d = std::numeric_limits<double>::infinity();
    for (const auto& [px, pz] : scratch.players) {
      const double dx = px - camps.camps[c].x;
      const double dz = pz - camps.camps[c].z;
      const double e = std::sqrt(dx * dx + dz * dz);
      if (e < d) d = e;
    }
    scratch.order.emplace_back(d, c);
  }
  // (distance, index) pairs are all different, so any sort gives the stable order; std::sort, unlike
  // std::stable_sort, needs no buffer.
  if (scratch.order.size() <= kInsertionSortCamps) {
    for (std::size_t i = 1; i < scratch.order.size(); ++i) {
      for (std::size_t j = i; j > 0 && scratch.order[j] < scratch.order[j - 1]; --j) {
        std::swap(scratch.order[j], scratch.order[j - 1]);
      }
    }
  } else {
    std::sort(scratch.order.begin(), scratch.order.end());
  }
}

bool any_foe_hunting(const Camp& camp, const ids::Ids& ids, const CampBeings& beings) {
  for (const std::uint32_t id : camp.foes) {
    const auto entry = ids.map.find(id);
    if (entry == ids.map.end()) continue;
    const auto being = beings.get(entry->second);
    if (being && std::get<2>(*being) != nullptr && std::get<2>(*being)->alert == 1) return true;
  }
  return false;
}

// Step 6.3: every foe of the camp leaves the world; `remaining` stays, so as many come back.
void take_camp_away(Camp& camp, ids::Ids& ids, ov_ecs::Commands& commands, std::uint32_t& live) {
  for (const std::uint32_t id : camp.foes) {
    const auto entry = ids.map.find(id);
    if (entry == ids.map.end()) continue;
    const ov_ecs::Entity entity = entry->second;
    ids.map.erase(entry);
    commands.entity(entity).despawn();
  }
  const auto gone = static_cast<std::uint32_t>(std::min<std::size_t>(camp.foes.size(), live));
  live -= gone;
  camp.foes.clear();
  camp.active = false;
}

// Step 6.2: the camp's foes come into the world on three rings round its centre, as far as the cap allows.
void bring_camp_in(std::uint32_t c, Camp& camp, const Camps& camps, spawn::SpawnContext& spawning,
                   ov_ecs::Commands& commands, std::uint32_t seed, std::uint32_t& live) {
  camp.active = true;
  while (camp.foes.size() < camp.remaining && live < spawning.tuning.max_alive) {
    const auto n = static_cast<std::uint32_t>(camp.foes.size());
    const double angle = static_cast<double>(n) / static_cast<double>(camp.remaining) * (2.0 * std::numbers::pi) +
                         static_cast<double>(c);
    const double r = kFirstRing + kRingStep * static_cast<double>(n % 3);
    const double x = camp.x + r * ov_base::cos(angle);
    const double z = camp.z + r * ov_base::sin(angle);
    const fighting::Home home{.home_x = camp.x, .home_z = camp.z, .camp = c};
    spawn::SpawnedFoe spawned;
    switch (camp.band) {
      case kBandBear:
        spawned = spawn::spawn_hunter_foe(spawning, commands, components::kKindBear, x, z, camp.floor, home, camp.level);
        break;
      case kBandWolves:
        spawned = spawn::spawn_hunter_foe(spawning, commands, components::kKindWolf, x, z, camp.floor, home, camp.level);
        break;
      case kBandSkeletons:
        spawned = spawn::spawn_skeleton_foe(spawning, commands, x, z, camp.floor, false,
                                            skeleton_role(camp, camps.level_grid, n, x, z, seed, spawning.tuning),
                                            home, spawn::FoeOrigin::Camp, camp.level);
        break;
      default:
        ov_base::fatal("camp band {} is not 0, 1 or 2", camp.band);
    }
    camp.foes.push_back(spawned.id);
    ++live;
  }
}

// Step 8, second half: a claimed find holds its camp empty until its day, then frees itself and fills it.
void return_find(CampFind& find, Camps& camps, std::uint32_t day) {
  if (!find.camp || find.claimed == 0) return;
  Camp& camp = camps.camps[*find.camp];
  camp.refill_pending = false;
  if (day < find.reopen_day) {
    camp.remaining = 0;
    return;
  }
  camp.remaining = camp.size;
  find.claimed = 0;
}

}  // namespace

std::optional<double> refill_delay(Comeback comeback) {
  switch (comeback) {
    case Comeback::Slow:
      return 600.0;
    case Comeback::Normal:
      return 300.0;
    case Comeback::Fast:
      return 120.0;
    case Comeback::Never:
      return std::nullopt;
  }
  ov_base::fatal("comeback {} is not 0 to 3", static_cast<int>(comeback));
}

std::uint8_t skeleton_role(const Camp& camp, bool level_grid, std::uint32_t n, double spawn_x, double spawn_z,
                           std::uint32_t seed, const Tuning& tuning) {
  if (level_grid) {
    if (n == 0) return spawn::kRolePlain;
    if (n == 1) return spawn::kRoleArcher;
    if (n == 2) return spawn::kRoleGuard;
    const std::uint32_t h = ((n + 31u * role_hash_coordinate(camp.x)) * 0x27D4EB2Du) ^
                            (role_hash_coordinate(camp.z) * 0x165667B1u) ^ ((seed ^ kGridRoleSalt) * 0x9E3779B1u);
    const double u = ov_base::fmix32_unit(h);
    if (u < tuning.camp_kind2_share) return spawn::kRoleArcher;
    if (u < tuning.camp_kind2_share + tuning.camp_kind1_share) return spawn::kRoleGuard;
    return spawn::kRolePlain;
  }
  const std::uint32_t h = (role_hash_coordinate(10.0 * spawn_x) * 0x27D4EB2Du) ^
                          (role_hash_coordinate(10.0 * spawn_z) * 0x165667B1u) ^ ((seed ^ kPlainRoleSalt) * 0x9E3779B1u);
  return ov_base::fmix32_unit(h) < kPlainGuardShare && camp.tier != 0 ? spawn::kRoleGuard : spawn::kRolePlain;
}

void camps_system(ov_ecs::ResMut<Camps> camps_res, ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                  ov_ecs::ResMut<SimRng> rng, ov_ecs::ResMut<belongings::Chests> chests,
                  ov_ecs::ResMut<belongings::Loot> loot, ov_ecs::Res<world_data::Realm> realm,
                  ov_ecs::Res<WorldOptions> options, ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldSeed> seed,
                  ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<DayClock> day, ov_ecs::Local<CampOrder> scratch,
                  ov_ecs::Commands commands, CampBeings beings, CampPlayers players) {
  if (camps_res->camps.empty()) return;
  Camps& camps = *camps_res;
  CampOrder& order = *scratch;
  CampLootContext context{.camps = camps,
                          .ids = *ids,
                          .events = *events,
                          .chests = *chests,
                          .loot = *loot,
                          .ground = **ground,
                          .realm = *realm,
                          .tuning = *tuning,
                          .day = day->day,
                          .solids = order.solids};

  note_deaths(context, beings, players, order.pending, refill_delay(options->comeback));
  std::uint32_t live = live_foes(*ids, beings);
  order_camps(camps, players, order);

  spawn::SpawnContext spawning{
      .tuning = *tuning, .ground = **ground, .ids = *ids, .events = *events, .rng = *rng};
  for (const auto& [distance, c] : order.order) {
    Camp& camp = camps.camps[c];
    const bool near = distance <= kCampNear;
    if (camp.refill_pending && camp.remaining < camp.size) {
      camp.refill_in -= kTickSeconds;
      // A camp never refills in a player's sight: it waits until none is near.
      if (camp.refill_in <= 0.0 && !near) {
        camp.remaining = camp.size;
        camp.refill_pending = false;
      }
    }
    if (near) {
      bring_camp_in(c, camp, camps, spawning, commands, seed->value, live);
    } else if (camp.active && !any_foe_hunting(camp, *ids, beings)) {
      take_camp_away(camp, *ids, commands, live);
    }
  }

  for (std::uint32_t f = 0; f < camps.finds.size(); ++f) {
    place_find_spots(context, f);
    return_find(camps.finds[f], camps, context.day);
  }
  drop_camp_chest_loot(context);
  insert_pending_finds(order.pending, commands);
}

}  // namespace ov_sim::systems::foes::camps
