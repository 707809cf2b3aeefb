// This file defines the upscaler's configuration step, `vendor_upscale`, which the upscale chain calls after
// the render size changed: it keeps the vendor upscaler (when one is chosen) in step with the render and
// display sizes. No vendor upscaler runs on this platform, so there is nothing to configure yet.
#pragma once

namespace ov_render {
struct Renderer;
}

namespace ov_render::upscaler {

// Reconfigures the upscaler for the renderer's current sizes; `keep_temporal` keeps the own temporal state.
void vendor_upscale(Renderer& renderer, bool keep_temporal);

}  // namespace ov_render::upscaler
