// This file fits a beast model's skeleton to the 14 beast bones and sets up foe beasts. A model's joints carry
// the names of the beast bones, plus two in-between joints (`neckBase`, `headBase`) that turn half-way between
// their two bones; `fit_for` builds the fit once per model from the kind's rest pose, and `pose` turns a
// beast's bone matrices into one skinning matrix per model joint each frame (allocating nothing).
// `foe_beast_pose` fills the record a presenter keeps per wolf or bear.
#pragma once

#include "ov_anim/beast.hpp"
#include "ov_anim/math.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_anim::beast {

// The joint moves with one beast bone.
struct Rigid {
  std::uint8_t bone = 0;
};
// The joint turns half-way from bone `from` to bone `to`, about `pivot` (model rest space).
struct Between {
  Vec3 pivot{};
  std::uint8_t from = 0;
  std::uint8_t to = 0;
};
using JointBinding = std::variant<Rigid, Between>;

struct BeastFit {
  BeastBones fit{};                    // per bone: the inverse of its rest matrix
  std::vector<JointBinding> bindings;  // one per model joint, in the model's order
};

// The fit of a model of `kind` with these joint names, or "beast model: no bone for joint <name>" for a name
// that is neither a beast bone nor `neckBase` / `headBase`.
std::expected<BeastFit, std::string> fit_for(std::uint8_t kind, std::span<const std::string_view> joint_names);
std::expected<BeastFit, std::string> fit_for(std::uint8_t kind, std::span<const std::string> joint_names);

// Writes the skinning matrix of the first min(count, bindings, out) joints; `origin` is taken off every bone
// position first. A bone index above 13 is a broken invariant and stops the program.
void pose(const BeastFit& fit, const BeastBones& bones, Vec3 origin, std::span<Mat4> out, std::size_t count);

// The bone names of the beast skeleton, by index.
extern const std::array<std::string_view, kBeastBones> BONE_NAMES;

// Nine tint values (three triples) per variant: four wolves, then three bears.
extern const std::array<std::array<float, 9>, 7> FOE_VARIANTS;

// The per-foe record of a presenter.
struct FoeBeast {
  BeastBones pose{};
  std::uint64_t presenter_a = 0;
  std::uint64_t presenter_b = 0;
  float timer = 0.0f;
  std::uint64_t presenter_c = 0;
  std::uint32_t presenter_d = 0;
  Proportions proportions{};
  Beast beast{15, 1.0f, 0.0f};
  std::array<float, 9> tints{};
  std::array<float, 6> presenter_e{};
  float timer2 = 0.0f;
  double presenter_f = 0.0;
  float presenter_g = 0.0f;
  std::uint8_t species = 0;  // 0 wolf, 1 bear
  std::uint8_t flag = 0;
};

// The phase a presenter passes for foe `id`: the top 24 bits of id·0x9E3779B1 over 2²⁴.
float foe_phase(std::uint32_t id);
// Sets up a foe of `species` (0 wolf, else bear) with its size, variation and tints from `id`.
void foe_beast_pose(FoeBeast& out, std::uint8_t species, std::uint32_t id, float phase);

}  // namespace ov_anim::beast
