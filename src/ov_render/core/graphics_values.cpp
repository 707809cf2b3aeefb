/*
 * Translates device types, power preferences and present modes between the GPU layer and the
 * renderer, value by value and by name, so nothing rests on two enums sharing their numbers or
 * order. A value that matches no case falls out of its switch into a fatal error that gives its
 * number. Adapter descriptions are copied field by field, with the kind passed through the same
 * translation.
 */
#include "ov_render/core/graphics_values.hpp"

#include "ov_base/fatal.hpp"

#include <cstdint>

namespace ov_render {

DeviceType device_type_of(ov_gpu::DeviceType type) {
  switch (type) {
    case ov_gpu::DeviceType::Other: return DeviceType::Other;
    case ov_gpu::DeviceType::IntegratedGpu: return DeviceType::IntegratedGpu;
    case ov_gpu::DeviceType::DiscreteGpu: return DeviceType::DiscreteGpu;
    case ov_gpu::DeviceType::VirtualGpu: return DeviceType::VirtualGpu;
    case ov_gpu::DeviceType::Cpu: return DeviceType::Cpu;
  }
  // The switch has no default on purpose of coverage: a compiler can then warn when a new
  // enumerator lacks its case, and only a value outside the enum gets here.
  ov_base::fatal("device type {}", static_cast<std::uint64_t>(type));
}

AdapterInfo adapter_info_of(const ov_gpu::AdapterInfo& info) {
  // Designated initialisers must keep the order in which the struct declares its fields.
  return {.name = info.name,
          .vendor = info.vendor,
          .device = info.device,
          .device_type = device_type_of(info.device_type),
          .driver = info.driver,
          .backend = info.backend};
}

PowerPreference power_preference_of(ov_gpu::PowerPreference preference) {
  switch (preference) {
    case ov_gpu::PowerPreference::None: return PowerPreference::None;
    case ov_gpu::PowerPreference::LowPower: return PowerPreference::LowPower;
    case ov_gpu::PowerPreference::HighPerformance: return PowerPreference::HighPerformance;
  }
  ov_base::fatal("power preference {}", static_cast<std::uint64_t>(preference));
}

PresentMode present_mode_of(ov_gpu::PresentMode mode) {
  switch (mode) {
    case ov_gpu::PresentMode::AutoVsync: return PresentMode::AutoVsync;
    case ov_gpu::PresentMode::AutoNoVsync: return PresentMode::AutoNoVsync;
    case ov_gpu::PresentMode::Fifo: return PresentMode::Fifo;
    case ov_gpu::PresentMode::FifoRelaxed: return PresentMode::FifoRelaxed;
    case ov_gpu::PresentMode::Immediate: return PresentMode::Immediate;
    case ov_gpu::PresentMode::Mailbox: return PresentMode::Mailbox;
  }
  ov_base::fatal("present mode {}", static_cast<std::uint64_t>(mode));
}

// The inverse of `present_mode_of`: a new mode needs its case in both, or it cannot make the round
// trip.
ov_gpu::PresentMode gpu_present_mode(PresentMode mode) {
  switch (mode) {
    case PresentMode::AutoVsync: return ov_gpu::PresentMode::AutoVsync;
    case PresentMode::AutoNoVsync: return ov_gpu::PresentMode::AutoNoVsync;
    case PresentMode::Fifo: return ov_gpu::PresentMode::Fifo;
    case PresentMode::FifoRelaxed: return ov_gpu::PresentMode::FifoRelaxed;
    case PresentMode::Immediate: return ov_gpu::PresentMode::Immediate;
    case PresentMode::Mailbox: return ov_gpu::PresentMode::Mailbox;
  }
  ov_base::fatal("present mode {}", static_cast<std::uint64_t>(mode));
}

}  // namespace ov_render
