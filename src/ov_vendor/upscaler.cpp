/*
 * Names the upscaler kinds and moves an upscaler's four textures into the states its commands
 * expect, recording those transitions in the caller's encoder.
 */
#include "ov_vendor/upscaler.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/raw.hpp"

namespace ov_vendor {

const char* kind_name(VendorKind kind) {
  switch (kind) {
    case VendorKind::Dlss4: return "Dlss4";
    case VendorKind::Dlss45: return "Dlss45";
    case VendorKind::Xess: return "Xess";
  }
  // Reached only by a value outside the enumerators, such as 3 cast to VendorKind.
  ov_base::fatal("vendor kind {}", static_cast<int>(kind));
}

void ready_for_upscale(ov_gpu::CommandEncoder& encoder, const UpscalerInputs& inputs) {
  ov_gpu::transition(encoder, inputs.colour.texture, ov_gpu::RawUse::Sampled);
  ov_gpu::transition(encoder, inputs.depth.texture, ov_gpu::RawUse::Sampled);
  ov_gpu::transition(encoder, inputs.velocity.texture, ov_gpu::RawUse::Sampled);
  ov_gpu::transition(encoder, inputs.output.texture, ov_gpu::RawUse::Storage);
}

}  // namespace ov_vendor
