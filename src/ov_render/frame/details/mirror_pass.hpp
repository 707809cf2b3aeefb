// This file defines the frame's two mirror steps over the renderer's `MirrorState` (`mirror.hpp`):
// `plan_frame_mirror` plans the frame's mirror once the main view's lists are made (it is the span
// "mirror plan"), and `record_mirror` writes the "mirror view" and records the pass "mirror" into the
// "water mirror" pair after the sun shadows, the cloud mask and the trails and before the depth pass. The
// water pass reads the drawn mirror through `water_mirror`.
//
//   plan_frame_mirror(renderer, input);                  // step 10, before the models are prepared
//   ...
//   record_mirror(renderer, encoder, main_view, plan);   // step 16
//   const water::MirrorFrame seen = water_mirror(renderer.mirror);
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/core/shadow_plan.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/water/mirror.hpp"
#include "ov_render/passes/water/water_pass.hpp"

namespace ov_render {

struct Renderer;

namespace mirror {

// The frame's plan into `renderer.mirror`: none (and nothing drawn) unless the mirror is enabled, the world
// is ready, its water has chunks and the mirror targets exist; otherwise `plan_mirror` over the main
// camera's five planes for the "water mirror" target's size.
void plan_frame_mirror(Renderer& renderer, const FrameInput& input);

// The mirror view of the plan: `frame_uniforms` of the mirrored input with the frame's cascade plan, then the
// main view's wake, trail, shelter, shadow size, taps, the land's second reach, noise offset and cloud mask.
View mirror_view(const MirrorPlan& plan, const View& main, const shadow::CascadePlan* cascades);

// With a plan and the world ready: the "mirror view" written, the mirror's lists of terrain chunks, cliff
// faces, far tiles and walls made (no horizon test), and the pass "mirror" recorded over "water mirror"
// (cleared to (0, 0, 0, 0)) and "water mirror depth" (cleared to 0) in the plan's region: depth of the
// models, cards and far tiles, then "mirror ground" (terrain, solids, cliffs), "mirror models" (models,
// cards) and "mirror walls, far". Gives whether it recorded; the state's `drawn` says the same.
bool record_mirror(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const View& main,
                   const shadow::CascadePlan* cascades);

// What the water pass reads of the mirror this frame: present only when the pass drew it; the used share
// of the target per side, the plane's level and the mirror matrix with its inverse.
water::MirrorFrame water_mirror(const MirrorState& state, std::array<std::uint32_t, 2> target);

}  // namespace mirror
}  // namespace ov_render
