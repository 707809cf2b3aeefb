#include "ov_sim/systems/law/view.hpp"

namespace ov_sim::systems::law::view {

std::optional<LawView> law_view(const ov_ecs::World&, std::uint32_t) { return std::nullopt; }

std::optional<std::uint32_t> town_at(const ov_realm::Realm&, double, double) { return std::nullopt; }

double price_factor(const Law&, const people::People&, std::uint32_t, std::optional<std::uint32_t>) { return 1.0; }

}  // namespace ov_sim::systems::law::view
