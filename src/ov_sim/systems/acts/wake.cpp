#include "ov_sim/systems/acts/wake.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/travel.hpp"

#include <optional>

namespace ov_sim::systems::acts {

namespace {

// The saved horse as the plain horse spawn makes one, owned by the sleeper, at the saved offset from the
// realm's centre, standing on the floor there as the plain spawn stands it: the bare terrain would wake a horse
// kept on a deck or a raised stable floor underneath it. Its reins start as a new horse's: the riding code's
// reins keep no anchor or length that the saved reins could carry over.
void spawn_saved_horse(ov_ecs::Commands& commands, ids::Ids& ids, const ground::WorldAccess& ground,
                       const Tuning& tuning, const save::SavedHorse& saved, double centre, std::uint32_t owner) {
  const std::uint32_t id = ids::next_id(ids);
  const double x = saved.x + centre;
  const double z = saved.z + centre;
  const double y = ground.floor_height(x, z, std::nullopt);
  riding::Horse horse = riding::Horse::at(x, z);
  horse.owner = owner;
  riding::Reins reins;
  const ov_ecs::Entity entity =
      commands
          .spawn(BeingParts{.id = {id},
                            .kind = {components::kKindHorse},
                            .body = {.x = x, .y = y, .z = z, .heading = saved.heading, .radius = tuning.horse_radius,
                                     .on_ground = 1},
                            .health = {.current = 1.0, .maximum = 1.0},
                            .footing = {}},
                 std::move(horse), std::move(reins))
          .id();
  ids.map.emplace(id, entity);
}

}  // namespace

void wake_sleepers(ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<world_data::Realm> realm,
                   ov_ecs::Res<Tuning> tuning, ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                   ov_ecs::Commands commands, Sleepers sleepers, ov_ecs::Local<SleeperScratch> scratch) {
  auto& list = scratch->list;
  list.clear();
  // Read through `read()`: a tick without sleepers leaves the id map unmarked.
  for (const auto& [id, entity] : ids.read().map) {
    if (sleepers.get(entity)) list.emplace_back(id, entity);
  }
  const double centre = *realm ? static_cast<double>(realm->realm->header.centre) : 0.0;
  for (const auto& [id, entity] : list) {
    auto row = sleepers.get(entity);
    if (!row) ov_base::fatal("a sleeper");
    auto [sleeper, player_id, body, player, wake, footing, climber] = *row;
    body.vx = body.vy = body.vz = 0.0;
    if (!(*ground)->area_loaded(wake.x - kWakeLoadedAround, wake.z - kWakeLoadedAround, wake.x + kWakeLoadedAround,
                                wake.z + kWakeLoadedAround)) {
      continue;
    }
    body.x = wake.x;
    body.y = wake.y;
    body.z = wake.z;
    body.heading = wake.heading;
    body.on_ground = 1;
    player.pitch = 0.0;
    if (footing != nullptr) {
      footing->fall.reset();
      footing->swimming = false;
    }
    if (climber != nullptr) climber->climb.reset();
    commands.entity(sleeper).remove<save::Wake>().remove<travel::Journey>();
    for (const save::SavedHorse& saved : wake.horses) {
      spawn_saved_horse(commands, *ids, **ground, *tuning, saved, centre, id);
    }
    events::send(*events, PlayerWoke{.x = wake.x, .z = wake.z, .heading = wake.heading, .player = id});
  }
}

}  // namespace ov_sim::systems::acts
