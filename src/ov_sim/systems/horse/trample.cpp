#include "ov_sim/systems/horse/trample.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/horse/events.hpp"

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

void record(Horse& horse, std::uint32_t id, std::uint64_t now) {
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

void trample(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<SimClock> clock,
             ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
             ov_ecs::Option<ov_ecs::ResMut<fighting::StandInWildlife>> wildlife, TramplingHorses horses,
             TrampleTargets targets, fighting::BlowTargets blows, ov_ecs::Local<TrampleScratch> scratch) {
  // g10_29 the least speed, g10_30 the harm, g10_31 the push on a foe, g10_32 the seconds between strikes.
  const double min_speed = tuning->g10_29;
  const double harm = tuning->g10_30;
  const double push = tuning->g10_31;
  const auto repeat = static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(tuning->g10_32 * 30.0) > 0
                                                     ? ov_base::saturating_cast<std::int64_t>(tuning->g10_32 * 30.0)
                                                     : 0);
  const std::uint64_t now = clock->ticks;
  scratch->ids.assign(ids->map.begin(), ids->map.end());
  // The players and foes that could be struck at all, once per run rather than once per horse: nothing here
  // moves a body, mounts a player or changes a kind.
  scratch->candidates.clear();
  for (const auto& [target_id, target] : scratch->ids) {
    auto t = targets.get(target);
    if (!t) continue;
    auto [t_body, kind, foe, seat, is_player] = *t;
    if (is_player) {
      if ((seat != nullptr && seat->horse != 0) || !options->friendlyFire) continue;
    } else if (foe != nullptr) {
      const std::uint8_t code = kind != nullptr ? kind->code : 0;
      if (code != components::kKindSkeleton && code != components::kKindWolf) continue;
    } else {
      continue;
    }
    scratch->candidates.push_back(TrampleCandidate{target, target_id, t_body.x, t_body.z, t_body.radius, is_player});
  }
  for (const auto& [horse_id, entity] : scratch->ids) {
    auto item = horses.get(entity);
    if (!item) continue;
    auto [body, horse] = *item;
    if (horse.rider == 0 || horse.speed < min_speed) continue;
    const auto rider_at = ids->map.find(horse.rider);
    if (rider_at == ids->map.end()) continue;
    const ov_ecs::Entity rider = rider_at->second;
    auto rider_item = targets.get(rider);
    if (!rider_item || !std::get<4>(*rider_item)) continue;
    const double h = body.heading;

    scratch->hits.clear();
    for (const TrampleCandidate& c : scratch->candidates) {
      if (c.entity == rider) continue;
      const double dx = c.x - body.x;
      const double dz = c.z - body.z;
      if (std::hypot(dx, dz) > c.radius + body.radius + kReachMargin) continue;
      if (behind(dx, dz, h)) continue;
      // What blows earlier in this run may have changed is read now.
      if (c.player) {
        auto b = blows.get(c.entity);
        const fighting::Combat* combat = b ? std::get<2>(*b) : nullptr;
        if (combat != nullptr && combat->state > fighting::kCombatKnockedDown) continue;
      } else {
        const fighting::Foe* foe = std::get<2>(*targets.get(c.entity));
        if (foe->state == 1 || foe->state == fighting::kFoeKilled) continue;
      }
      if (struck_lately(horse, c.id, now, repeat)) continue;
      scratch->hits.push_back(TrampleHit{c.entity, c.id, c.player});
    }
    for (const TrampleHit& hit : scratch->hits) {
      record(horse, hit.id, now);
      if (hit.player) {
        fighting::strike_player(*events, blows, rider, hit.entity, harm, 0);
      } else {
        fighting::apply_blow(*events, blows, rider, hit.entity, harm, push);
      }
      events::send(*events, HorseTrampled{.horse = horse_id, .target = hit.id});
    }

    if (!wildlife) continue;
    fighting::animals_near(*wildlife, body.x, body.z, body.radius + kAnimalReach, scratch->animals);
    for (const std::uint32_t animal : scratch->animals) {
      const auto found = wildlife->animals.find(animal);
      if (found == wildlife->animals.end()) continue;
      if (behind(found->second.x - body.x, found->second.z - body.z, h)) continue;
      if (struck_lately(horse, animal, now, repeat)) continue;
      record(horse, animal, now);
      fighting::hurt_animal(*wildlife, *events, horse.rider, animal, harm, kPlainStrike);
    }
  }
}

}  // namespace ov_sim::systems::horse
