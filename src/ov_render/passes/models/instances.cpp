/*
 * Turns placed model instances into the records the renderer draws, and settles which variant of a
 * model a placement shows. The conversion copies most values and derives three: the largest axis
 * scale, the mirroring flag and a random fraction that depends on the seed alone. A variant comes
 * from a numbered name, then from a list of names, and from the seed when no name is given.
 */
#include "ov_render/face/models/instances.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_render/face/models/seed_pick.hpp"

#include <cmath>

namespace ov_render::models {

namespace {

// The fourth component is left out, so what a transform carries there cannot change the scale.
float axis_length(const Vec4& column) {
  return std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
}

// x · (y × z) of the axis block.
float determinant(const std::array<Vec4, 4>& m) {
  const Vec4& x = m[0];
  const Vec4& y = m[1];
  const Vec4& z = m[2];
  return x[0] * (y[1] * z[2] - y[2] * z[1]) + x[1] * (y[2] * z[0] - y[0] * z[2]) + x[2] * (y[0] * z[1] - y[1] * z[0]);
}

// The number of "v<digits>" or "v+<digits>", when the name is one.
std::optional<std::uint64_t> numbered_variant(std::string_view name) {
  if (name.size() < 2 || name[0] != 'v') return std::nullopt;
  std::string_view digits = name.substr(1);
  // The size check above guarantees a character here; "v+" becomes empty and is caught on the next
  // line.
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // Anything past 2^32 is not below a u32 count either; stop growing before it can wrap.
    if (value < (1ull << 40)) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

// Keeps 24 bits because a float holds that many exactly: the largest result is 0xFFFFFF / 2^24,
// just below 1. Converting all 32 bits could round up to 1 and leave the range [0, 1).
float seed_random(std::uint32_t seed) {
  return static_cast<float>(ov_base::murmur3_fmix32(seed ^ kVariantSeedSalt) >> 8) * 0x1p-24f;
}

RenderInstance to_render_instance(const ModelInstance& instance) {
  RenderInstance made;
  made.transform = instance.transform;
  made.outdoor_share = instance.outdoor_share;
  made.cave_glow = instance.cave_glow;
  made.model_slot = instance.model_slot;
  // max_num passes over a NaN operand, so one damaged axis leaves the scale of the other two:
  // lengths NaN, 2 and 1 give 2.
  made.max_scale = ov_base::max_num(ov_base::max_num(axis_length(instance.transform[0]), axis_length(instance.transform[1])),
                                    axis_length(instance.transform[2]));
  made.random = seed_random(instance.seed);
  made.tint = instance.tint;
  made.flicker_amount = instance.flicker_amount;
  made.level_state = kNoLevelState;
  made.part = instance.part;
  made.kit_surface = instance.kit_surface;
  // A determinant of 0 or NaN fails the comparison and counts as not mirrored.
  made.mirrored = determinant(instance.transform) < 0.0f ? 1 : 0;
  return made;
}

// Appends in order and keeps what the target already holds.
void to_render_instances(std::vector<RenderInstance>& target, std::span<const ModelInstance> instances) {
  target.reserve(target.size() + instances.size());
  for (const ModelInstance& instance : instances) target.push_back(to_render_instance(instance));
}

PickedVariant pick_variant(std::uint32_t count, std::span<const std::string> names,
                           std::optional<std::string_view> name, std::uint32_t seed) {
  // The index is returned even when it does not fit in 16 bits; the flag alone says whether it may
  // be used.
  const auto picked = [](std::uint64_t index) { return PickedVariant{index < 65536, static_cast<std::uint32_t>(index)}; };
  if (name) {
    // A number at or past the count is not an error yet: with 4 variants "v7" falls through to the
    // names and can match an entry spelled "v7".
    if (const auto number = numbered_variant(*name); number && *number < count) return picked(*number);
    for (std::size_t p = 0; p < names.size(); ++p) {
      // Named variants are numbered after the counted ones, so position 1 with a count of 4 is
      // index 5. The first of two equal names wins. The count is widened before the addition so
      // that the sum cannot wrap at 32 bits.
      if (names[p] == *name) return picked(static_cast<std::uint64_t>(count) + p);
    }
    // A given name that matches nothing yields an unusable result and does not fall back to the
    // seed.
    return {};
  }
  return pick_by_seed(count, seed);
}

}  // namespace ov_render::models
