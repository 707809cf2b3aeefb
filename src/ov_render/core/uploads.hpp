// This file defines the device and queue that a pass area's hand-over writes through (`Uploads`), as one record
// the renderer keeps beside its own: the hand-overs only name it, so that a presenter holding one reaches none of
// the GPU layer.
#pragma once

#include "ov_gpu/device.hpp"

namespace ov_render {

struct Uploads {
  ov_gpu::Device device;
  ov_gpu::Queue queue;
};

}  // namespace ov_render
