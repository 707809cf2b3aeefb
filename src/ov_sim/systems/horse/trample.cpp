#include "ov_sim/systems/horse/trample.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/systems/combat/animals.hpp"
#include "ov_sim/systems/combat/blows.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::horse {

namespace {

using ::ov_sim::riding::Horse;
using ::ov_sim::riding::Struck;

constexpr double kReachMargin = 0.35;
constexpr double kAnimalReach = 1.0;
// A plain strike on an animal: top byte 255, no other flag.
constexpr std::uint32_t kPlainStrike = 0xff000000u;

bool struck_lately(const Horse& horse, std::uint32_t id, std::uint64_t now, std::uint64_t repeat) {
  const auto it = std::lower_bound(horse.struck.begin(), horse.struck.end(), id,
                                   [](const Struck& s, std::uint32_t k) { return s.id < k; });
  return it != horse.struck.end() && it->id == id && now - it->tick < repeat;
}

// Records a strike, letting go of the victims struck `repeat` ticks ago or longer: their entries guard nothing
// any more, and a list that only grew would pass, in a long game, the 1024 victims the horse's wire record
// carries, after which no replica could read the own horse again.
void record(Horse& horse, std::uint32_t id, std::uint64_t now, std::uint64_t repeat) {
  std::erase_if(horse.struck, [&](const Struck& s) { return now - s.tick >= repeat; });
  const auto it = std::lower_bound(horse.struck.begin(), horse.struck.end(), id,
                                   [](const Struck& s, std::uint32_t k) { return s.id < k; });
  if (it != horse.struck.end() && it->id == id) {
    it->tick = now;
  } else {
    horse.struck.insert(it, Struck{id, now});
  }
}

// Behind the line through the horse's centre across its heading; abeam counts as in front.
bool behind(double dx, double dz, double h) { return dx * ov_base::sin(h) + dz * ov_base::cos(h) > 0.0; }

}  // namespace

void animals_near(const Wildlife& wildlife, double x, double z, double radius, std::vector<std::uint32_t>& out) {
  out.clear();
  for (const auto& [id, animal] : wildlife.animals) {
    if (combat::strikable(animal) && std::hypot(animal.x - x, animal.z - z) <= radius) out.push_back(id);
  }
}

void trample(combat::FightParam fight, ov_ecs::Option<ov_ecs::ResMut<Wildlife>> wildlife, TramplingHorses horses,
             TrampleSeats seats, ov_ecs::Local<TrampleScratch> scratch) {
  const Tuning& tuning = *fight.tuning;
  const double min_speed = tuning.trample_min_speed;
  const double harm = tuning.trample_harm;
  const double push = tuning.trample_push;
  const auto repeat = static_cast<std::uint64_t>(std::max<std::int64_t>(
      ov_base::saturating_cast<std::int64_t>(tuning.trample_interval * 30.0), 0));
  const std::uint64_t now = fight.clock->ticks;
  scratch->ids.assign(fight.ids->map.begin(), fight.ids->map.end());
  // The players and foes that could be struck at all, once per run rather than once per horse: nothing here
  // moves a body, mounts a player or changes a kind.
  scratch->candidates.clear();
  for (const auto& [target_id, target] : scratch->ids) {
    if (const auto player = fight.players.get(target)) {
      const auto seat = seats.get(target);
      if ((seat && std::get<0>(*seat).horse != 0) || !fight.options->friendlyFire) continue;
      const components::Body& b = std::get<1>(*player);
      scratch->candidates.push_back(TrampleCandidate{target, target_id, b.x, b.z, b.radius, true});
    } else if (const auto foe = fight.foes.get(target)) {
      const std::uint8_t code = std::get<1>(*foe).code;
      if (code != components::kKindSkeleton && code != components::kKindWolf) continue;
      const components::Body& b = std::get<2>(*foe);
      scratch->candidates.push_back(TrampleCandidate{target, target_id, b.x, b.z, b.radius, false});
    }
  }
  for (const auto& [horse_id, entity] : scratch->ids) {
    auto item = horses.get(entity);
    if (!item) continue;
    auto [body, horse] = *item;
    if (horse.rider == 0 || horse.speed < min_speed) continue;
    const auto rider_at = fight.ids->map.find(horse.rider);
    if (rider_at == fight.ids->map.end()) continue;
    const ov_ecs::Entity rider = rider_at->second;
    if (!fight.players.get(rider)) continue;
    const double h = body.heading;

    scratch->hits.clear();
    for (const TrampleCandidate& c : scratch->candidates) {
      if (c.entity == rider) continue;
      const double dx = c.x - body.x;
      const double dz = c.z - body.z;
      const double reach = c.radius + body.radius + kReachMargin;
      // Farther than the reach on one axis (with a millimetre for the rounding of the distance): out of reach.
      if (std::fabs(dx) > reach + 1e-3 || std::fabs(dz) > reach + 1e-3) continue;
      if (std::hypot(dx, dz) > reach) continue;
      if (behind(dx, dz, h)) continue;
      // What blows earlier in this run may have changed is read now.
      if (c.player) {
        if (std::get<3>(*fight.players.get(c.entity)).state > fighting::kCombatKnockedDown) continue;
      } else {
        const fighting::Foe& foe = std::get<4>(*fight.foes.get(c.entity));
        if (foe.state == fighting::kFoeWaiting || foe.state == fighting::kFoeKilled) continue;
      }
      if (struck_lately(horse, c.id, now, repeat)) continue;
      scratch->hits.push_back(TrampleHit{c.entity, c.id, c.player});
    }
    for (const TrampleHit& hit : scratch->hits) {
      record(horse, hit.id, now, repeat);
      if (hit.player) {
        combat::player_blow_on_player(fight, rider, hit.entity, harm, /*heavy=*/false);
      } else {
        combat::apply_blow(fight, rider, hit.entity, harm, push, combat::Blow{});
      }
      events::send(*fight.events, HorseTrampled{.horse = horse_id, .target = hit.id});
    }

    if (!wildlife) continue;
    animals_near(*wildlife, body.x, body.z, body.radius + kAnimalReach, scratch->animals);
    for (const std::uint32_t animal : scratch->animals) {
      const life::WildAnimal& a = wildlife->animals.at(animal);
      if (behind(a.x - body.x, a.z - body.z, h)) continue;
      if (struck_lately(horse, animal, now, repeat)) continue;
      record(horse, animal, now, repeat);
      combat::hit_wild_animal(fight, *wildlife, horse.rider, animal, harm, kPlainStrike);
    }
  }
}

}  // namespace ov_sim::systems::horse
