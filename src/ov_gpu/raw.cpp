#include "ov_gpu/raw.hpp"

#include "ov_gpu/internal/core.hpp"

namespace ov_gpu {

std::optional<RawDevice> raw_device(const Device& device) {
  const std::shared_ptr<internal::DeviceCore>& core = device.core();
  if (core == nullptr || core->device == VK_NULL_HANDLE || core->instance == nullptr) return std::nullopt;
  return RawDevice{core->instance->instance, core->physical, core->device, core->queue, core->queue_family,
                   core->instance->fns, core->fns, core->timeline};
}

}  // namespace ov_gpu
