// This file defines the sun-shadow cascade plan, made on the processor at the start of every frame: three
// orthographic cascades around the camera (near, mid, far) with their light matrices, box planes and ranges,
// and the mask of the cascades redrawn this frame. The near cascade is redrawn every frame; the mid and far
// ones keep what their layer holds (`CascadeCache`) until they go stale, and at most one of them is redrawn
// a frame, the stalest. The GPU side (maps, caster passes) is `shadow.hpp`.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/quality.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace ov_render::shadow {

inline constexpr std::size_t kCascades = 3;  // near, mid, far

// One cascade's reach, set from the quality's shadow reach R (`cascade_settings`).
struct CascadeSetting {
  float half_extent = 0.0f;    // metres
  float end_distance = 0.0f;   // metres from the eye
  float forward_share = 0.0f;  // share of the half extent the centre leads the eye along the view
};
using CascadeSettings = std::array<CascadeSetting, kCascades>;

// near (30R, 31R, 0.35), mid (125R, 118R, 0), far (460R, 435R, 0).
CascadeSettings cascade_settings(float shadow_reach);

// One cascade of a frame's plan.
struct PlanEntry {
  Mat4 light_matrix{};  // orthographic light view-projection
  // Left, right, bottom, top, near, far: (normal, distance), inside when dot(normal, p) + distance >= 0.
  std::array<Vec4, 6> planes{};
  // x start distance, y end distance, z fade start, w metres a texel (the `View` field `cascades`).
  Vec4 range{};
};

struct CascadePlan {
  std::array<PlanEntry, kCascades> entries{};
  std::uint8_t redraw = 0;  // bit i: cascade i is drawn this frame
};

// What a cascade's layer holds, and when it was drawn.
struct CacheRecord {
  bool valid = false;
  PlanEntry entry{};
  std::uint64_t shadow_frame = 0;
  std::uint64_t generation = 0;
  Vec3 sun{};
  Vec3 eye{};
};

struct CascadeCache {
  std::array<CacheRecord, kCascades> records{};
  std::uint64_t shadow_frames = 0;  // frames that made a plan
  void invalidate() {
    for (CacheRecord& record : records) record.valid = false;
  }
};

// What the plan reads besides the frame input's camera and sun.
struct PlanInput {
  std::uint32_t shadow_size = 2048;  // S
  bool shadow_far = true;
  CascadeSettings settings = cascade_settings(1.0f);
  // The sum of the casters' change counters (terrain, cliffs, walls, placed models).
  std::uint64_t caster_generation = 0;
};

// The frame's plan; none when the sun is at or below the horizon or gives no light, which also invalidates
// the cache. Updates the cache for the cascades it redraws and advances its shadow-frame counter.
std::optional<CascadePlan> plan_cascades(const FrameCamera& camera, const FrameLight& light, const PlanInput& input,
                                         CascadeCache& cache);

// `terrain_sun3.x`: the reach of the land shadow's second sample, clamp(view rings × 64 − mid end, 0, 330).
float land_second_reach(std::int32_t view_rings, const CascadeSettings& settings);

// The basis of the light: right r and up u across the sun direction s (normalised), with up (0, 0, 1) when
// the sun is within 0.99 of the zenith, else (0, 1, 0).
struct LightBasis {
  Vec3 s{}, r{}, u{};
};
LightBasis light_basis(const Vec3& sun_dir);

}  // namespace ov_render::shadow
