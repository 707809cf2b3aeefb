// This file defines `player_law`, the entry the HUD's status calls once a frame for the player's law view: the
// law's own `law_view` (systems/law/view.hpp) where the world keeps the law's records, none where it keeps
// none (the plain test worlds). It reads and changes nothing.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/law.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim::view {

// The law view of `player`: none when the world lacks `Law`, `OpenDoors` or `Fights`, else `law_view`.
std::optional<systems::law::view::LawView> player_law(const ov_ecs::World& world, std::uint32_t player);

}  // namespace ov_sim::view
