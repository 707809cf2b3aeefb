// This file defines the water mirror's plan: each frame the renderer picks one mirror plane, the
// importance-weighted median height of the water patches in view (near, large patches well below the eye
// weigh most), and maps the part of the screen the water covers onto the whole "water mirror" target.
// `plan_mirror` gives the mirrored frame input (the reflected view-projection, cropped to that part of the
// screen, flipped left to right so that reflected triangles keep their winding, with a depth row that
// clips everything below the plane), the used region of the target, the level and the six culling planes
// of the mirror view.
//
// (Defined in water_pass.cpp, beside the water pass that samples the mirror.)
//
//   std::vector<mirror::Candidate> scratch;   // kept by the renderer between frames
//   auto plan = mirror::plan_mirror(input, view_planes(input.camera.view_proj), water, {mw, mh}, scratch);
#pragma once

#include "ov_base/mat4.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/water/water.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render::mirror {

// A water patch that may be mirrored: its level and its weight.
struct Candidate {
  float level = 0.0f;
  float importance = 0.0f;
};

struct MirrorPlan {
  FrameInput input;                     // the frame input with the mirror's view-projection, eye and size
  std::array<std::uint32_t, 2> region{};  // texels of the mirror target drawn
  float level = 0.0f;                   // the plane's height, render space
  Mat4 matrix{};
  Mat4 inverse{};
  std::array<Vec4, 6> planes{};  // W ± X', W ± Y', Z', W − Z', normalised by their xyz length
};

// Least total importance for a mirror.
inline constexpr float kLeastImportance = 0.004f;

// The frame's mirror, or none: with the sky hidden, without water patches at least 0.05 m below the eye in
// view, with too little importance or when the water lies off the screen. `candidates` is scratch storage.
std::optional<MirrorPlan> plan_mirror(const FrameInput& input, const std::array<Vec4, 5>& planes,
                                      const water::WaterState& water, std::array<std::uint32_t, 2> target,
                                      std::vector<Candidate>& candidates);

// What the renderer keeps of the mirror: the candidates' storage, this frame's plan (or none), whether the
// "mirror" pass drew it this frame, the "mirror view" buffer and its group (made on the first mirror, remade
// whenever the main "frame view" group is, whose resources it shares). `enabled` off plans no mirror: the
// water then reflects the reflection map, the screen and the sky.
struct MirrorState {
  bool enabled = true;
  std::vector<Candidate> candidates;
  std::optional<MirrorPlan> plan;
  bool drawn = false;
  ov_gpu::Buffer view;
  ov_gpu::BindGroup group;
  ov_gpu::BindGroup made_with;  // the main group `group` was made beside; held so its identity stays unique
};

}  // namespace ov_render::mirror
