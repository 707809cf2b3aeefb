#include "ov_app/air.hpp"

#include "ov_app/weather.hpp"
#include "ov_world/sky.hpp"

namespace ov_app::air {

void init_air_resources(ov_ecs::World& play_world) {
  play_world.init_resource<ov_world::sky::TimeOfDay>();
  play_world.init_resource<ov_world::sky::Weather>();
  // The air state goes here, computed from the default inputs, once the air computation lands.
  play_world.init_resource<AirSnap>();
  play_world.init_resource<weather::PlayedWeather>();
  play_world.init_resource<Flashing>();
}

}  // namespace ov_app::air
