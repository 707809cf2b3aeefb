// This file defines the renderer's graphics quality record, `RenderQuality`: nineteen knobs in one flat
// record, and `clamp_quality`, which every producer (the application's presets and graphics settings file,
// the settings screen, the frame sync) passes a record through before the renderer uses it. The application
// names the same record `ov_app::quality::QualityKnobs`; the presets that fill it belong to the application.
#pragma once

#include <cstdint>

namespace ov_render {

// The graphics quality knobs, in the order of the graphics settings file's keys (given per field). The ranges
// are those `clamp_quality` enforces.
struct RenderQuality {
  float render_scale = 1.0f;      // renderScale: render size = display size × scale; 0.1 .. 1.5
  float dynamic_floor = 0.67f;    // dynamicFloor: lowest dynamic resolution scale; 0.25 .. 1.5
  std::uint32_t shadow_size = 2048;  // shadowSize: side of the sun-shadow maps; 1024, 2048, 3072 or 4096
  float shadow_reach = 1.0f;      // shadowReach: scale of the shadow cascades' reach; 0.5 .. 1.5
  std::int32_t view_rings = 8;    // viewRings: rings of 64 m chunks streamed around the camera; 4 .. 12
  float cover_reach = 1.0f;       // coverReach: 0.5 .. 1.5
  float far_reach = 1.75f;        // farReach: scales the far scenery's range; 0.75 .. 2.25
  float cliff_reach = 2.0f;       // cliffReach: 0.5 .. 2.5
  float wild_density = 1.0f;      // wildDensity: 0.25 .. 1
  float lod_bias = 1.0f;          // lodBias: 0.5 .. 2
  float cull_px = 0.0f;           // cullPx: pixels below which things are culled; 0 .. 8
  float mirror_scale = 0.5f;      // mirrorScale: water mirror size relative to the render size; 0.25 .. 1
  float effects_scale = 0.5f;     // effectsScale: light-shaft resolution scale; 0.25 .. 1
  float particles = 1.0f;         // particles: rain density scale; 0.25 .. 1
  float wake_window = 1.0f;       // wakeWindow: area of the wake simulation; 0.5 .. 1.5
  std::uint32_t shadow_taps = 16;  // shadowTaps: sun-shadow filter taps; 8, 12, 16 or 24
  float ao_scale = 0.75f;         // aoScale: ambient-occlusion size relative to the render size; 0.25 .. 1
  std::uint32_t ao_slices = 3;    // aoSlices: ambient-occlusion slices; 1 .. 8
  bool shadow_far = true;         // shadowFar: the far sun-shadow cascade on or off

  // Field by field; floats by value, so a NaN knob equals nothing.
  friend bool operator==(const RenderQuality&, const RenderQuality&) = default;
};

// `quality` with every knob inside its range: a float that is not finite becomes its low bound, others are
// bounded; the shadow size and taps snap to the nearest allowed value (a tie takes the smaller); view rings
// and ao slices are bounded; the shadow-far switch is copied. Pure.
RenderQuality clamp_quality(const RenderQuality& quality);

}  // namespace ov_render
