#include "ov_app/present/lights/install.hpp"

#include "ov_app/present/lights/chimneys.hpp"
#include "ov_app/present/lights/lamps.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/settle.hpp"

#include <utility>

namespace ov_app::present::lights {

void install(const Installing& in) {
  if (in.step == BuildStep::LightsAndPresenters) {
    ov_app::lights::LightSet set;
    set.assets = in.open_reader();
    in.world.insert_resource(std::move(set));
    if (in.world.get_resource<smoke::Chimneys>() == nullptr) in.world.insert_resource(smoke::Chimneys{});
  } else if (in.step == BuildStep::CoverClears) {
    // Nothing orders the selection after the loader: a file read this frame is picked from in the next.
    in.schedule.add_systems(
        ov_ecs::group(ov_ecs::system<ov_app::lights::load_lights>().after(&ov_world::settle::count_pending),
                      ov_ecs::system<ov_app::lights::select_lamps>().after(&ov_world::origin::move_origin)));
  }
}

}  // namespace ov_app::present::lights
