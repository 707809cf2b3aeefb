// This file defines bone palettes: `matrices`, one 4 × 4 matrix per listed bone carrying a vertex from the
// mesh's bind (rest) space to its animated place in model space; the fit palettes that let one set of meshes
// serve bodies of every size (`fit` between two rigs of one kind, `fit_body` from the reference body of a kind
// of person, `reference_body`); the girth of belly and hips (`fit_pose`); and `side_frames`, the two mirrored
// four-point frames a figure model keeps for its hands. Skinning with finger curls and lean is in skin.hpp.
//
// Fit palettes are built once per person and kept; `matrices` runs for every drawn figure every frame, writes
// into the caller's buffer and allocates nothing. Palettes are `Mat4` (math.hpp), so a model file's matrices
// pass as fit lists.
#pragma once

#include "ov_anim/humanoid.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_anim::palette {

// The matrix that carries a rest-space point v of a bone at rest position `rest` to p + R·s·(v − rest), for
// the bone's model rotation R (`rotation`), scale s and position p.
Mat4 bone_matrix(Quat rotation, float scale, Vec3 position, Vec3 rest);

// Skinning matrices: for each i, with b = bones[i], out[i] maps a rest-space point v to p + R·s·(v − rest[b])
// (R, s, p the bone's model rotation, scale and position), times extra[b] when `extra` is given (so extra[b]
// acts on the vertex first). A bone index outside `rest`, the pose or `extra`, or `out` shorter than `bones`,
// is a broken invariant and stops the program; the ranges are checked once per call.
void matrices(std::span<const Vec3> rest, const ModelPose& model, std::optional<std::span<const Mat4>> extra,
              std::span<const std::uint16_t> bones, std::span<Mat4> out);

// The size of a person against a reference body.
struct FitScales {
  float scale = 1.0f;   // overall size
  float head = 1.0f;    // extra factor of the head group
  float limbs = 1.0f;   // thickness of arms and legs
  float torso = 1.0f;   // thickness of the trunk
};

// What a person's looks give, in this order.
struct BodyWidths {
  float torso = 1.0f;
  float limbs = 1.0f;
  float head = 1.0f;
};

// One matrix per bone that stretches what is modelled on `source` onto `target`, about each joint: the head
// group (bones 4 to 8, and 24, the gear rig's plume) scales by head × scale on every axis; limbs (9 to 14, 17 to
// 22) by limbs × scale across and scale along; every other bone by torso × scale across and scale along. Rigs of
// different bone counts stop the program with "a fit is between rigs of one kind".
std::vector<Mat4> fit(const Rig& target, const Rig& source, const FitScales& scales);

// Kinds of person whose reference bodies `fit_body` knows: 0 and 4 adults, 1 women, 2 children, 3 knights (on
// the gear rig), 5 and 6 the two squat bodies.
inline constexpr std::uint8_t kBodyKinds = 7;

// The proportions of the reference body of `kind`; kinds from 7 up read as kind 0.
BodyProportions reference_body(std::uint8_t kind);

// The fit palette from the reference body of `kind` (kinds from 7 up read as 0) to a person's rig `target` of
// `height`: scale = height / the kind's height, head = widths.head (divided by 1.147 for children), limbs and
// torso from `widths`. The reference rig is the humanoid rig, the gear rig for kind 3, so `target` must be of
// the same kind.
std::vector<Mat4> fit_body(const Rig& target, float height, std::uint8_t kind, const BodyWidths& widths);

// `palette` with the girth of belly and hips applied to bones 2 (spine) and 1 (hips): each matrix becomes S ×
// matrix, S scaling across and front-to-back about a pivot moved forward with the girth. Girth 0 changes
// nothing. The palette and `rest` need at least three entries (a broken invariant otherwise).
std::vector<Mat4> fit_pose(std::vector<Mat4> palette, std::span<const Vec3> rest, float height, float girth);

// The side-frame states.
inline constexpr std::uint32_t kSideComputed = 1;
inline constexpr std::uint32_t kSideAbsent = 2;

// One side of a `SideFrames` record.
struct SideFrame {
  std::uint32_t state = kSideAbsent;    // 2: absent; 1: computed; other values: present, not computed
  std::array<Vec3, 4> points{};         // P0 to P3
  std::array<Vec3, 2> directions{};     // unit(u × b) and unit(v × b)
  std::uint32_t presence = 0;           // lowest bit set: `surface` holds a point
  Vec3 surface;                         // P0 + 0.022 × unit(b)
  std::uint64_t bones = 0;              // four u16 bone indices, the first in the lowest bits

  std::uint16_t bone(int k) const { return static_cast<std::uint16_t>(bones >> (16 * k)); }
  void set_bones(std::uint16_t b0, std::uint16_t b1, std::uint16_t b2, std::uint16_t b3) {
    bones = std::uint64_t{b0} | std::uint64_t{b1} << 16 | std::uint64_t{b2} << 32 | std::uint64_t{b3} << 48;
  }
};

// Two mirrored four-point frames: the first the left side (s = +1), the second the right (s = −1).
struct SideFrames {
  std::array<SideFrame, 2> sides{};
};

// Fills each side whose state is not 2 from the positions of its four bones: P0 to P3 stored, state 1; u =
// unit(P1 − P0), v = unit(P3 − P2), n = unit(P2 − P0 less its part along u), b = s·(u × n); the directions
// unit(u × b) and unit(v × b); presence 1 and the surface point P0 + 0.022 × unit(b). A unit of no usable
// length is the zero vector. A bone index outside `positions` is a broken invariant.
void side_frames(SideFrames& frames, std::span<const Vec3> positions);

}  // namespace ov_anim::palette
