// This file defines the near readiness report: `near_left` counts what is still missing in the chunks
// within 40 m of a point (chunks not yet known or decoded, their model files, walls and ground cover still
// coming, and the ground textures and the building kit), for the loading screen and the in-game notice.
// It only reads the play world. `LoadStage` names the timed stages of entering a game.
#pragma once

#include "ov_ecs/world.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace ov_app::near {

// What is still missing near a point.
struct NearLeft {
  std::uint32_t unknown = 0;   // near chunks not in the index, or not decoded
  std::uint32_t models = 0;    // model files still loading for near chunks
  std::uint32_t walls = 0;     // near chunks whose walls are still being made
  std::uint32_t cover = 0;     // near chunks without their cover, and their cover kinds still loading
  std::uint32_t surfaces = 0;  // the ground textures and the building kit still loading (0 to 2)
  friend bool operator==(const NearLeft&, const NearLeft&) = default;
};

// The counts at world point (x, z). The play world must hold the chunk index, the model registry, the cover
// state, the ground texture set and the wall kit.
NearLeft near_left(const ov_ecs::World& world, double x, double z);
// As `near_left`, with whether the renderer's texture format is known given.
NearLeft near_left_with(const ov_ecs::World& world, double x, double z, bool format_known);

// The timed stages of entering a game.
enum class LoadStage : std::uint8_t { Join, World, Land, Things, Cover, People, Passes, Snapshot, Graphics };
inline constexpr std::array<std::string_view, 9> kLoadStageNames{"Join",   "World",  "Land",     "Things",  "Cover",
                                                                 "People", "Passes", "Snapshot", "Graphics"};
std::string_view stage_name(LoadStage stage);

}  // namespace ov_app::near

// NearLeft { unknown: 0, models: 2, walls: 0, cover: 1, surfaces: 0 }
template <>
struct fmt::formatter<ov_app::near::NearLeft> : fmt::formatter<fmt::string_view> {
  template <class Context>
  auto format(const ov_app::near::NearLeft& n, Context& ctx) const {
    return fmt::format_to(ctx.out(), "NearLeft {{ unknown: {}, models: {}, walls: {}, cover: {}, surfaces: {} }}",
                          n.unknown, n.models, n.walls, n.cover, n.surfaces);
  }
};

template <>
struct fmt::formatter<ov_app::near::LoadStage> : fmt::formatter<fmt::string_view> {
  template <class Context>
  auto format(ov_app::near::LoadStage s, Context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", ov_app::near::stage_name(s));
  }
};
