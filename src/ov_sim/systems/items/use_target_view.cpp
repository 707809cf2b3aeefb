#include "ov_sim/systems/items/use_target_view.hpp"

namespace ov_sim::systems::items {

void use_target_view(UseTarget& out, const ov_ecs::World&, std::uint32_t, UseTargetCache&) { out = UseTarget::nothing(); }

}  // namespace ov_sim::systems::items
