// This file converts the graphics values the application keeps (`graphics_types.hpp`) from and to the GPU
// layer's, where the renderer reads its adapter and configures its surface.
#pragma once

#include "ov_gpu/surface.hpp"
#include "ov_gpu/types.hpp"
#include "ov_render/face/renderer/graphics_types.hpp"

namespace ov_render {

DeviceType device_type_of(ov_gpu::DeviceType type);
AdapterInfo adapter_info_of(const ov_gpu::AdapterInfo& info);
PowerPreference power_preference_of(ov_gpu::PowerPreference preference);
PresentMode present_mode_of(ov_gpu::PresentMode mode);
ov_gpu::PresentMode gpu_present_mode(PresentMode mode);

}  // namespace ov_render
