#include "ov_render/upscaler.hpp"

#include "ov_render/renderer.hpp"

namespace ov_render::upscaler {

void vendor_upscale(Renderer& /*renderer*/, bool /*keep_temporal*/) {}

}  // namespace ov_render::upscaler
