#include "ov_sim/systems/foes/waves.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/progress.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/systems/foes/spawn.hpp"
#include "ov_sim/systems/items/chests.hpp"
#include "ov_sim/tick.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace ov_sim::systems::foes::waves {

namespace {

// The golden angle, radians: successive reward chests spread round the arena without lining up.
constexpr double kGoldenAngle = 2.39996;
// The reward chest stands this share of the arena radius from the centre, and at least kLeastChestRadius.
constexpr double kChestRadiusShare = 0.6;
constexpr double kLeastChestRadius = 3.0;
// A rising foe is set down within this much of its spawn point on each axis, metres.
constexpr double kSpawnJitter = 0.4;

double distance(const ov_realm::Point& a, const ov_realm::Point& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The distance from `p` to the nearest of `others`; infinite when there are none.
double nearest_distance(const ov_realm::Point& p, std::span<const ov_realm::Point> others) {
  double best = std::numeric_limits<double>::infinity();
  for (const ov_realm::Point& o : others) best = ov_base::min_num(best, distance(p, o));
  return best;
}

bool clear_of_foes(const ov_realm::Point& p, std::span<const ov_realm::Point> foes) {
  for (const ov_realm::Point& f : foes) {
    if (distance(p, f) < kFoeSpacing) return false;
  }
  return true;
}

// floor(count × u) for one draw u, checked below `count` (`what` names the list in the message).
std::size_t random_index(std::size_t count, SimRng& rng, const char* what) {
  const double u = rng.draw();
  const std::size_t index = static_cast<std::size_t>(std::floor(static_cast<double>(count) * u));
  if (index >= count) ov_base::fatal("{}", what);
  return index;
}

// The spawn point whose nearest player is farthest; the first of equals.
ov_realm::Point farthest_point(std::span<const ov_realm::Point> points, std::span<const ov_realm::Point> players) {
  ov_realm::Point best = points.front();
  double best_distance = nearest_distance(best, players);
  for (std::size_t k = 1; k < points.size(); ++k) {
    const double d = nearest_distance(points[k], players);
    if (d > best_distance) {
      best = points[k];
      best_distance = d;
    }
  }
  return best;
}

ov_realm::Point arena_centre(const ov_realm::RealmHeader& arena) {
  if (arena.centre_point) return *arena.centre_point;
  const double c = static_cast<double>(arena.centre);
  return {c, c};
}

// ---- The system's steps ------------------------------------------------------------------------------------

struct PlayerCount {
  std::uint32_t players = 0;  // every player, up or not
  bool any_up = false;
};

PlayerCount count_players(const ids::Ids& ids, const WavePlayers& players) {
  PlayerCount count;
  for (const auto& [id, entity] : ids.map) {
    const auto row = players.get(entity);
    if (!row) continue;
    ++count.players;
    if (std::get<0>(*row).state < fighting::kCombatDown) count.any_up = true;
  }
  return count;
}

// Every player that is up gets its full mana back when a wave begins.
void refill_mana(WavePlayers& players, const LevelCurve& curve, const Tuning& tuning) {
  players.each([&](const fighting::Combat& combat, const fighting::Gear& gear, ov_ecs::Mut<fighting::Vitals> vitals,
                   const components::Health&) {
    if (combat.state >= fighting::kCombatDown) return;
    vitals->mana =
        ov_rules::progress::combat_stats(curve, gear.experience, tuning.player_health, tuning.player_mana).max_mana;
  });
}

std::uint32_t count_living_wave_foes(const ids::Ids& ids, const WaveBeings& beings) {
  std::uint32_t alive = 0;
  for (const auto& [id, entity] : ids.map) {
    const auto row = beings.get(entity);
    if (!row) continue;
    const auto& [kind, body, foe, combat] = *row;
    if (kind.code == components::kKindSkeleton && foe != nullptr && foe->state != fighting::kFoeKilled) ++alive;
  }
  return alive;
}

// The positions the spawn choice keeps away from: players (beings with `Combat`) and skeletons, fallen or not.
void list_positions(const ids::Ids& ids, const WaveBeings& beings, WavesScratch& scratch) {
  scratch.players.clear();
  scratch.foes.clear();
  for (const auto& [id, entity] : ids.map) {
    const auto row = beings.get(entity);
    if (!row) continue;
    const auto& [kind, body, foe, combat] = *row;
    if (combat != nullptr) {
      scratch.players.push_back({body.x, body.z});
    } else if (kind.code == components::kKindSkeleton) {
      scratch.foes.push_back({body.x, body.z});
    }
  }
}

}  // namespace

std::uint32_t wave_base_size(std::uint32_t wave, WaveGrowth growth) {
  const auto d = static_cast<std::uint64_t>(growth);
  if (wave <= 1) {
    constexpr std::uint32_t kFirst[] = {3, 3, 4};
    return kFirst[d];
  }
  if (wave == 2) {
    constexpr std::uint32_t kSecond[] = {5, 6, 8};
    return kSecond[d];
  }
  // In 64 bits: far waves would wrap a u32 product.
  const std::uint64_t size = 3 * d + (std::uint64_t{wave} - 3) * (2 * d + 2) + 7;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t wave_size(std::uint32_t base, std::uint32_t players, double per_player, double day_phase) {
  const double extra = players > 1 ? static_cast<double>(players - 1) : 0.0;
  const double share = 1.0 + extra * per_player;
  const double size = share * ov_rules::weather::wave_night_factor(day_phase) * static_cast<double>(base);
  return ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_up(size));
}

std::uint8_t wave_foe_role(std::uint32_t wave, std::uint32_t next_id, std::uint32_t seed) {
  if (wave < 3) return 0;
  std::uint32_t h = (next_id * 0x27D4EB2Du) ^ (seed * 0x9E3779B1u) ^ 0x1156CF01u;
  h ^= h >> 15;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  // h / 2^32 < 0.25
  return h < (std::uint32_t{1} << 30) ? 1 : 0;
}

ov_realm::Point pick_spawn_point(std::span<const ov_realm::Point> points, std::span<const ov_realm::Point> players,
                                 std::span<const ov_realm::Point> foes, double clearance, SimRng& rng,
                                 std::vector<ov_realm::Point>& far) {
  if (points.empty()) ov_base::fatal("a wave spawn needs a spawn point");
  far.clear();
  for (const ov_realm::Point& p : points) {
    if (nearest_distance(p, players) >= clearance) far.push_back(p);
  }
  if (far.empty()) return farthest_point(points, players);
  std::size_t free_count = 0;
  for (const ov_realm::Point& p : far) free_count += clear_of_foes(p, foes) ? 1 : 0;
  if (free_count == 0) return far[random_index(far.size(), rng, "a far point")];
  std::size_t wanted = random_index(free_count, rng, "a free point");
  for (const ov_realm::Point& p : far) {
    if (!clear_of_foes(p, foes)) continue;
    if (wanted == 0) return p;
    --wanted;
  }
  ov_base::fatal("a free point");
}

ChestSpot reward_chest_spot(std::uint32_t wave, const ov_realm::RealmHeader& arena) {
  const double angle = std::fmod(static_cast<double>(wave) * kGoldenAngle, ov_base::kTwoPi);
  const double radius = ov_base::max_num(kChestRadiusShare * arena.extra_value, kLeastChestRadius);
  const ov_realm::Point centre = arena_centre(arena);
  return {.x = centre.x + radius * ov_base::sin(angle),
          .z = centre.z + radius * ov_base::cos(angle),
          .heading = angle + ov_base::kPi};
}

void waves_system(ov_ecs::Commands commands, ov_ecs::Option<ov_ecs::ResMut<WaveState>> waves,
                  ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<WorldOptions> options,
                  ov_ecs::Res<Tuning> tuning, ov_ecs::Res<LevelCurve> curve, ov_ecs::Res<SimClock> clock,
                  ov_ecs::Res<WorldSeed> seed, ov_ecs::Res<ground::Ground> ground, ov_ecs::ResMut<ids::Ids> ids,
                  ov_ecs::ResMut<events::Events> events, ov_ecs::ResMut<SimRng> rng,
                  ov_ecs::ResMut<belongings::Chests> chests, WaveBeings beings, WavePlayers players,
                  ov_ecs::Local<WavesScratch> scratch) {
  // 1. Only a waves game with an arena and beings moves on.
  if (!waves || !*realm || (*realm)->header.outline.empty() || ids.read().map.empty()) return;
  const ov_realm::RealmHeader& arena = (*realm)->header;

  // 2. Nothing moves while nobody is up.
  const PlayerCount count = count_players(ids.read(), players);
  if (!count.any_up) return;

  WaveState& state = *waves;
  // 3. Between waves: count down, then begin the next one.
  if (!state.in_wave) {
    state.next_wave_in -= kTickSeconds;
    if (state.next_wave_in > 0.0) return;
    ++state.wave;
    state.in_wave = true;
    const std::uint32_t size = wave_size(wave_base_size(state.wave, options->waveGrowth), count.players,
                                         tuning->wave_size_per_player, clock->day_phase);
    state.to_spawn = size;
    state.spawn_in = 0.0;
    events::send(*events, WaveStarted{.wave = state.wave, .foes = size});
    refill_mana(players, *curve, *tuning);
  }

  // 4. The wave runs: who is alive, and the spawn countdown.
  std::uint32_t alive = count_living_wave_foes(ids.read(), beings);
  state.spawn_in -= kTickSeconds;

  // 5. Spawn while there are foes to come, room for them and time for the next.
  bool listed = false;
  while (state.to_spawn > 0 && alive < tuning->max_alive && state.spawn_in <= 0.0) {
    // The world does not change within this run (spawns wait in the queue), so one list serves every spawn.
    if (!listed) {
      list_positions(ids.read(), beings, *scratch);
      listed = true;
    }
    ov_realm::Point at = pick_spawn_point(arena.outline, scratch->players, scratch->foes,
                                          tuning->wave_spawn_clearance, *rng, scratch->far);
    at.x += rng->draw() * (2.0 * kSpawnJitter) - kSpawnJitter;
    at.z += rng->draw() * (2.0 * kSpawnJitter) - kSpawnJitter;
    const std::uint8_t role = wave_foe_role(state.wave, ids.read().next, seed->value);
    spawn::SpawnContext context{.tuning = *tuning, .ground = **ground, .ids = *ids, .events = *events, .rng = *rng};
    // No floor hint and no home: a wave foe rises on the ground and hunts from the start.
    spawn::spawn_skeleton_foe(context, commands, at.x, at.z, std::nullopt, /*rise=*/true, role, std::nullopt,
                              spawn::FoeOrigin::Wave, state.wave);
    --state.to_spawn;
    state.spawn_in += tuning->wave_spawn_interval;
    ++alive;
  }

  // 6.
  if (state.spawn_in < 0.0) state.spawn_in = 0.0;
  state.alive = alive;
  // 7.
  if (state.alive > 0 || state.to_spawn > 0) return;

  // 8. The wave is cleared: its chest, then the pause or the end of the run's waves.
  events::send(*events, WaveCleared{.wave = state.wave});
  const ChestSpot spot = reward_chest_spot(state.wave, arena);
  items::ChestPlacing placing{.ids = *ids, .chests = *chests, .events = *events, .ground = **ground, .realm = *realm};
  items::place_chest(placing,
                     items::ChestRequest{.x = spot.x,
                                         .z = spot.z,
                                         .tier = reward_chest_grade(state.wave),
                                         .source = belongings::kChestFromWave,
                                         .heading = spot.heading,
                                         .level = state.wave},
                     scratch->solids);
  state.in_wave = false;
  if (options->endWave != 0 && state.wave >= options->endWave) {
    state.next_wave_in = 0.0;
    events::send(*events, FinalWaveCleared{.wave = state.wave});
  } else {
    state.next_wave_in = tuning->wave_break;
  }
}

}  // namespace ov_sim::systems::foes::waves
