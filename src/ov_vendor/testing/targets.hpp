// This file defines the four targets a renderer hands a vendor upscaler, made on a test's device with the
// formats and usages the renderer gives them, so that an upscaler's tests see real Vulkan images and views:
//
//   ov_vendor::UpscalerInputs in = ov_vendor::testing::upscaler_targets(gpu.device, {48, 24, 64, 32});
//
// colour Rgba8Unorm (sampled), depth Depth32Float (attachment, sampled), velocity Rgba16Float (sampled), output
// Rgba8Unorm (storage, sampled), each with one mip and a full view.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_vendor/upscaler.hpp"

namespace ov_vendor::testing {

UpscalerInputs upscaler_targets(const ov_gpu::Device& device, SizePair sizes);

}  // namespace ov_vendor::testing
