// This file defines the two forms of a placed model: `ModelInstance`, the record presenters hand over, and
// `RenderInstance`, the renderer's own form made on arrival by `to_render_instances` (scale, a random value
// from the seed, mirroring, an empty level-of-detail state); and `pick_variant`, the rule by which
// presenters choose the part of a model an instance shows. The groups holding them are `groups.hpp`.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_render::models {

// A placed model as presenters hand it over (figure instances share its layout).
struct ModelInstance {
  // A column-major affine matrix: x axis, y axis, z axis (rotation times scale), translation (w 1).
  std::array<Vec4, 4> transform{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  float outdoor_share = 1.0f;  // 1 in the open, towards 0 deep inside a cave
  float cave_glow = 0.0f;
  std::uint32_t model_slot = 0;  // index into the model table
  std::uint32_t seed = 0;        // source of the instance's random value
  Vec3 tint{1.0f, 1.0f, 1.0f};
  float flicker_amount = 0.0f;  // above 0 the glow follows the renderer's flicker value
  std::uint16_t part = 0;       // part of the model, chosen with `pick_variant`
  std::uint8_t kit_surface = 0;  // building-kit surface number, 0 for none
};

// The level-of-detail state of an instance that has none yet.
inline constexpr std::uint32_t kNoLevelState = 0xFFFFFFFFu;

// The renderer's form of a placed model.
struct RenderInstance {
  std::array<Vec4, 4> transform{};
  float outdoor_share = 1.0f;
  float cave_glow = 0.0f;
  std::uint32_t model_slot = 0;
  float max_scale = 0.0f;  // the longest axis column (NaN lengths passed over)
  float random = 0.0f;     // in [0, 1), from the seed
  Vec3 tint{};
  float flicker_amount = 0.0f;
  // Bits 0..3 current level, 4..7 previous level, 8..31 fade start in ticks of 1/250 s; `kNoLevelState`.
  std::uint32_t level_state = kNoLevelState;
  std::uint16_t part = 0;
  std::uint8_t kit_surface = 0;
  std::uint8_t mirrored = 0;  // 1 when the axis block's determinant is below 0
};

// The random value of a seed: the top 24 bits of the MurmurHash3 finaliser of seed ^ 0x9E3779B9, as a
// fraction.
float seed_random(std::uint32_t seed);

// The renderer's form of one record.
RenderInstance to_render_instance(const ModelInstance& instance);

// Appends the converted records to `target`, reserving room first.
void to_render_instances(std::vector<RenderInstance>& target, std::span<const ModelInstance> instances);

struct PickedVariant {
  bool fits = false;  // the index is below 65536 (a usable part number)
  std::uint32_t index = 0;
  friend bool operator==(const PickedVariant&, const PickedVariant&) = default;
};

// The part an instance of a model with `count` numbered variants and the named parts `names` shows: "v<n>"
// (an optional "+" after the v) with n below count gives n; another name found at position p gives
// count + p (not found: not usable); no name gives the finaliser of seed ^ 0x9E3779B9 modulo count (count 0:
// (false, 0)).
PickedVariant pick_variant(std::uint32_t count, std::span<const std::string> names,
                           std::optional<std::string_view> name, std::uint32_t seed);

}  // namespace ov_render::models
