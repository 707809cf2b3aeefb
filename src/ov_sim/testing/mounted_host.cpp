/*
 * Seats a knight on a horse in a fresh simulation and offers a table of named functions that each
 * put an out-of-range value into that pair's components. The constructor spawns both, hands over
 * the reins and runs one step, so an entry works on a host that has already ticked. The entries
 * reach the components through the two entities the constructor stores.
 */
#include "ov_sim/testing/mounted_host.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/horse/acts.hpp"

#include <fmt/format.h>

namespace ov_sim::testing {

namespace {

// Dereferences the lookup unchecked, so the knight must still carry the component.
fighting::Combat& combat(MountedHost& m) { return *m.host.world.get_mut<fighting::Combat>(m.knight); }
riding::Horse& host_horse(MountedHost& m) { return *m.host.world.get_mut<riding::Horse>(m.mount); }

// Entries assign to the components directly, so no input handling sees the value first. Fields an
// entry leaves alone keep what the constructor's step left in them.
constexpr SpoiledValue kSpoiled[] = {
    {"combo step 200 winding up",
     [](MountedHost& m) {
       combat(m).combo = 200;
       combat(m).state = fighting::code(fighting::ActState::WindUp);
       combat(m).state_duration = 0.01;
     }},
    {"combo step 4 recovering with a swing queued",
     [](MountedHost& m) {
       combat(m).combo = 4;
       combat(m).state = fighting::code(fighting::ActState::Recover);
       combat(m).state_duration = 0.01;
       combat(m).queued = true;
     }},
    {"combo step 255 charging",
     [](MountedHost& m) {
       // 255 is the top of an unsigned byte, so one more stored in a byte would wrap to 0.
       combat(m).combo = 255;
       combat(m).state = fighting::code(fighting::ActState::Charge);
     }},
    {"gait 9 while a gait change waits",
     [](MountedHost& m) {
       host_horse(m).gait = 9;
       host_horse(m).gait_timer = 5.0;
     }},
    {"gait -128",
     [](MountedHost& m) {
       host_horse(m).gait = -128;
       host_horse(m).gait_timer = 5.0;
     }},
    {"seat 7 of boat 99",
     [](MountedHost& m) { m.host.world.insert(m.knight, boating::Aboard{.boat = 99, .aboard = 1, .seat = 7}); }},
    {"quick slot 200", [](MountedHost& m) { m.host.world.get_mut<fighting::Gear>(m.knight)->quick_item = 200; }},
    {"revive slot 200",
     [](MountedHost& m) {
       m.host.world.get_mut<belongings::Mortal>(m.knight)->mark = belongings::MortalMark{.id = 3, .kind = 200};
     }},
};

}  // namespace

// The host is built from the record, so the record must be declared before it in the class.
MountedHost::MountedHost() : host(new_simulation(record)) {
  ground::insert_ground(host.world, PlainWorld{});
  own = spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
  horse = spawn_horse(host.world, 1.0, 3.0, 0.0);
  // Spawning returns ids, while component lookups need entities, so both are resolved here before
  // the reins are taken.
  knight = host.world.resource<ids::Ids>().map.at(own);
  mount = host.world.resource<ids::Ids>().map.at(horse);
  systems::horse::take_reins(
      host.world.resource_mut<events::Events>(),
      {own, host.world.get_mut<components::Body>(knight), host.world.get_mut<riding::Rider>(knight),
       host.world.get_mut<fighting::Combat>(knight), host.world.get_mut<systems::climb::Climber>(knight)},
      {horse, host.world.get_mut<components::Body>(mount), host.world.get_mut<riding::Horse>(mount)});
  step(host, resources::PlayerInput{.player = own});
}

std::span<const SpoiledValue> spoiled_values() { return kSpoiled; }

// For example, "gait -128" becomes "range checks/gait -128".
std::string spoiled_name(std::string_view name) { return fmt::format("range checks/{}", name); }

}  // namespace ov_sim::testing
