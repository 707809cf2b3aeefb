#include "ov_sim/game.hpp"

namespace ov_sim::game {

std::optional<GroundPoint> person_view(const ov_ecs::World&, std::uint32_t) { return std::nullopt; }

}  // namespace ov_sim::game
