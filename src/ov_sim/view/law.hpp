// This file defines `player_law`, the entry the HUD's status calls once a frame for the player's law view: the
// law's own `law_view` (systems/law/view.hpp) where the world keeps the law's records, the view the host sent
// of its player where the world is a replica (whose `Law` holds nothing of him: the law runs on the host), none
// where it keeps none (the plain test worlds); and `reports_waiting`, how many of a player's deeds wait with
// the law, read the same two ways. They read and change nothing.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/law.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ov_sim::view {

// The law view of `player`: on a replica the newest snapshot's view of its own player (none for another, or
// before a snapshot said); elsewhere none when the world lacks `Law`, `OpenDoors` or `Fights`, else `law_view`.
std::optional<systems::law::view::LawView> player_law(const ov_ecs::World& world, std::uint32_t player);

// The crime reports of `player`'s deeds that wait with the law: on a replica the count the newest snapshot
// gave for its own player (0 for another); elsewhere those of the world's `Law` (0 without one).
std::size_t reports_waiting(const ov_ecs::World& world, std::uint32_t player);

}  // namespace ov_sim::view
