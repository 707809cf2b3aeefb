// This file names on the renderer's side the graphics values the application reads of it and keeps in its
// settings: the kind of adapter (`DeviceType`), what an adapter says of itself (`AdapterInfo`) and the present
// modes of the window's surface (`PresentMode`). They are the renderer's own values, which it converts from and
// to the GPU layer's where it reads the adapter and configures the surface (`graphics_values.hpp`), so that the
// application holds and compares them without reaching the GPU layer.
#pragma once

#include <cstdint>
#include <string>

namespace ov_render {

enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };

// The power preference an adapter was asked for with: high performance for the first construction, low power
// for the rebuild after a lost or stalled device.
enum class PowerPreference : std::uint8_t { None, LowPower, HighPerformance };

// What an adapter says of itself.
struct AdapterInfo {
  std::string name{};
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  DeviceType device_type = DeviceType::Other;
  std::string driver{};
  std::string backend = "Vulkan";
  PowerPreference power = PowerPreference::None;  // what the renderer asked for, not what the adapter says
};

enum class PresentMode : std::uint8_t {
  // Vertical sync: FIFO relaxed where offered, else FIFO.
  AutoVsync,
  // Without vertical sync: immediate, else mailbox, else FIFO.
  AutoNoVsync,
  Fifo,
  FifoRelaxed,
  Immediate,
  Mailbox,
};

}  // namespace ov_render
