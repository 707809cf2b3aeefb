#include "ov_app/game/flow/knight_place.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/systems/acts/wake.hpp"
#include "ov_sim/systems/travel.hpp"

#include <cmath>
#include <string>
#include <thread>

namespace ov_app::play::flow {
namespace {

// A player in the world himself, on his feet or in the saddle: not asleep, travelling, down, fallen, aboard,
// swimming, climbing or in the air.
bool standing(const ov_ecs::EntityRef& knight) {
  const auto* body = knight.get<ov_sim::components::Body>();
  const auto* combat = knight.get<ov_sim::fighting::Combat>();
  if (body == nullptr || combat == nullptr || combat->state > ov_sim::fighting::kCombatKnockedDown) return false;
  if (knight.get<ov_sim::save::Wake>() != nullptr || knight.get<ov_sim::systems::travel::Journey>() != nullptr) {
    return false;
  }
  if (const auto* aboard = knight.get<ov_sim::boating::Aboard>(); aboard != nullptr && aboard->aboard != 0) return false;
  if (const auto* footing = knight.get<ov_sim::systems::collision::Footing>(); footing != nullptr && footing->swimming) {
    return false;
  }
  if (const auto* climber = knight.get<ov_sim::systems::climb::Climber>(); climber != nullptr && climber->climb) {
    return false;
  }
  return true;
}

}  // namespace

std::optional<saves::KnightPlace> place_of(const ov_ecs::World& sim, std::uint32_t player, std::string_view realm,
                                           double centre) {
  const std::optional<ov_ecs::EntityRef> knight = ov_sim::find_entity(sim, player);
  if (!knight || !standing(*knight) || !saves::keepable_realm(realm)) return std::nullopt;
  const ov_sim::components::Body& body = *knight->get<ov_sim::components::Body>();
  std::optional<double> y;
  if (body.on_ground != 0) y = body.y;
  // In the saddle he wakes at his horse's feet, beside it.
  const auto* rider = knight->get<ov_sim::riding::Rider>();
  const std::uint32_t ridden = rider != nullptr ? rider->horse : 0;
  saves::KnightPlace place{
      .realm = std::string(realm), .x = body.x, .y = 0.0, .z = body.z, .heading = body.heading, .horses = {}};
  for (const auto& [id, entity] : sim.resource<ov_sim::ids::Ids>().map) {
    const auto* horse = sim.get<ov_sim::riding::Horse>(entity);
    const auto* at = sim.get<ov_sim::components::Body>(entity);
    if (horse == nullptr || at == nullptr || (horse->owner != player && id != ridden)) continue;
    if (const auto* health = sim.get<ov_sim::components::Health>(entity); health != nullptr && !(health->current > 0.0)) {
      continue;
    }
    if (id == ridden && at->on_ground != 0) y = at->y;
    if (place.horses.size() < saves::kMostKeptHorses) {
      place.horses.push_back({.x = at->x - centre, .z = at->z - centre, .heading = at->heading, .reins = std::nullopt});
    }
  }
  if (!y) return std::nullopt;
  place.y = *y;
  // He wakes once the ground about his spot is in; a spot whose ground is not all there now (beside a chunk
  // the world has no file for) would never be.
  const auto* ground = sim.get_resource<ov_sim::ground::Ground>();
  constexpr double kAround = ov_sim::systems::acts::kWakeLoadedAround;
  if (ground == nullptr || !ground->access ||
      !(*ground)->area_loaded(place.x - kAround, place.z - kAround, place.x + kAround, place.z + kAround)) {
    return std::nullopt;
  }
  const auto finite = [](double v) { return std::isfinite(v); };
  if (!finite(place.x) || !finite(place.y) || !finite(place.z) || !finite(place.heading)) return std::nullopt;
  std::erase_if(place.horses, [&](const ov_sim::save::SavedHorse& h) {
    return !finite(h.x) || !finite(h.z) || !finite(h.heading);
  });
  return place;
}

void keep_knight_place(GameState& game, bool leaving) {
  saves::PlaceSaves& kept = game.saves.places;
  if (!kept.playing || game.play.mode != AppMode::Play || game.online.state) return;
  if (!leaving && game.play.play_clock - kept.looked_at < saves::kPlaceKeptEvery) return;
  const auto& feed = game.play_world.resource<feed::FeedState>();
  if (!feed.built || feed.member_id != 0 || !feed.exploration_hash || !feed.exploration_realm) return;
  const auto& host = game.play_world.resource<sim_host::SimHost>();
  const double centre = static_cast<double>(feed.exploration_realm->header.centre);
  const std::optional<saves::KnightPlace> place =
      place_of(host.sim.world, host.player, *feed.exploration_hash, centre);
  if (!place) return;
  saves::keep_place(kept, *place, game.play.play_clock, game.saves.storage ? &*game.saves.storage : nullptr);
}

std::optional<feed::KeptKnight> kept_knight(GameState& game, const saves::PlaceKey& key) {
  saves::PlaceSaves& kept = game.saves.places;
  saves::poll_places(kept, game.saves.storage ? &*game.saves.storage : nullptr);
  const auto found = kept.places.find(key);
  if (found == kept.places.end()) return std::nullopt;
  return feed::KeptKnight{.realm = found->second.realm, .wake = saves::wake_of(found->second)};
}

void keep_place_at_exit(GameState& game, std::chrono::milliseconds limit) {
  keep_knight_place(game, true);
  saves::PlaceSaves& kept = game.saves.places;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!kept.writes.empty() && std::chrono::steady_clock::now() < until) {
    saves::poll_places(kept, game.saves.storage ? &*game.saves.storage : nullptr);
    if (!kept.writes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace ov_app::play::flow
