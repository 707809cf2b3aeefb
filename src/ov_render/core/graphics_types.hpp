// This file names on the renderer's side the graphics values the application reads of it and keeps in its
// settings: the kind of adapter (`DeviceType`), what an adapter says of itself (`AdapterInfo`) and the present
// modes of the window's surface (`PresentMode`). They are the GPU layer's own values under the renderer's names,
// so that the application holds and compares them without reaching into the GPU layer.
#pragma once

#include "ov_gpu/surface.hpp"
#include "ov_gpu/types.hpp"

namespace ov_render {

using DeviceType = ov_gpu::DeviceType;
using AdapterInfo = ov_gpu::AdapterInfo;
using PresentMode = ov_gpu::PresentMode;

}  // namespace ov_render
