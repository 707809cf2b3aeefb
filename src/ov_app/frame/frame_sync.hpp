// This file defines the small helpers that the game step, the frame sync and the presenters share: typed
// look-ups of the settle counter and the render origin, a change-aware byte-string slot, the comparison of
// figure look parts, the menu scene's position decode, and the order of lists of nearby things.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/settle.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::game {

// The play world's settle counter; a missing one stops the program with the framework's message.
ov_world::settle::Pending& resource_settle_pending(ov_ecs::World& play_world);
// The play world's render origin; a missing one stops the program with the framework's message. Read only,
// so that the steps reading it every frame leave its change marks as the origin's writers set them.
const ov_world::origin::RenderOrigin& resource_render_origin(const ov_ecs::World& play_world);

// Makes `slot` equal to `value`, allocating only when the content really changes: an equal string leaves the
// slot's storage as it is.
void replace_if_changed(std::optional<std::string>& slot, std::optional<std::string_view> value);

// One part of a figure's look: the part id and its optional value.
struct LookPart {
  std::uint32_t part = 0;
  std::optional<std::uint32_t> value;
  friend bool operator==(const LookPart&, const LookPart&) = default;
};

// True when two look-part lists of the same length are equal item by item (an absent value differs from
// every present one, 0 included). Lists of different lengths are a broken invariant.
bool same_look_parts(std::span<const LookPart> a, std::span<const LookPart> b);

// A menu scene position: three little-endian i16 centimetre values at bytes 0, 2 and 4, in metres. The scene
// reader checks that six bytes are there; fewer is a broken invariant.
std::array<float, 3> menu_scene_position(std::span<const std::uint8_t> bytes);

// A nearby thing: its distance and its id.
struct DistanceEntry {
  double distance = 0.0;
  std::uint32_t id = 0;
  friend bool operator==(const DistanceEntry&, const DistanceEntry&) = default;
};

// Orders entries by distance in the IEEE total order (-0 before +0, NaNs at the ends by sign), ties by id.
void sort_by_distance_then_id(std::vector<DistanceEntry>& entries);

}  // namespace ov_app::game
