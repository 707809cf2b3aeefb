// This file defines `sample_town_game`, the sample town's local game (`sample_people_realm` over the sample
// block's typical chunks) run a few frames in (`sample_town_start`, the same game before its first tick), and
// `spawn_seen_being`, which puts a being into that game's simulation and its view list at once, as the HUD and figures
// tests and benchmarks arrange their scenes, and `circling_members`, the inputs of a hosted game's members that
// the host's tests and benchmark play.
#pragma once

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/resources.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_app::testing {

// The game after `frames` frames of 1/30 s with no player input, run on two job workers.
play::sim_host::SimHost sample_town_game(int frames);

// The same game before its first tick, on whatever job pool is in place (a test's `ScopedJobWorkers`), with
// `options` (the default ones: at midnight, the town asleep).
play::sim_host::SimHost sample_town_start(const ov_sim::WorldOptions& options = {});

// Spawns a being of `kind` with id `id` at `pos` (30 of 40 health, a fighter), maps its id and adds its view.
ov_ecs::Entity spawn_seen_being(play::sim_host::SimHost& host, std::uint32_t id, std::uint8_t kind,
                                std::array<double, 3> pos);

// One tick's inputs of `members` walking circles: forward, turning a little each tick, one in four sprinting;
// sorted by player, as a step takes them.
std::vector<ov_sim::resources::PlayerInput> circling_members(const std::vector<std::uint32_t>& members,
                                                            std::uint64_t tick);

}  // namespace ov_app::testing
