#include "ov_sim/view/law.hpp"

#include "ov_sim/ground.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/systems/law/view.hpp"

namespace ov_sim::view {

std::optional<systems::law::view::LawView> player_law(const ov_ecs::World& world, std::uint32_t player) {
  if (world.get_resource<systems::law::Law>() == nullptr || world.get_resource<ground::OpenDoors>() == nullptr ||
      world.get_resource<systems::fighters::Fights>() == nullptr) {
    return std::nullopt;
  }
  return systems::law::view::law_view(world, player);
}

}  // namespace ov_sim::view
