/*
 * Checks the translations between the GPU layer's graphics values and the renderer's against
 * tables of pairs written out by hand. Present modes are tested in both directions, adapters only
 * from the GPU layer to the renderer.
 */
#include "ov_render/core/graphics_values.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace ov_render {
namespace {

// The pairs are named on both sides, so two modes swapped in both functions would still fail,
// which a round trip alone would miss.
TEST(GraphicsValues, EveryPresentModeIsTheSameModeOnBothSidesAndComesBackUnchanged) {
  const std::pair<PresentMode, ov_gpu::PresentMode> modes[] = {
      {PresentMode::AutoVsync, ov_gpu::PresentMode::AutoVsync}, {PresentMode::AutoNoVsync, ov_gpu::PresentMode::AutoNoVsync},
      {PresentMode::Fifo, ov_gpu::PresentMode::Fifo},           {PresentMode::FifoRelaxed, ov_gpu::PresentMode::FifoRelaxed},
      {PresentMode::Immediate, ov_gpu::PresentMode::Immediate}, {PresentMode::Mailbox, ov_gpu::PresentMode::Mailbox},
  };
  for (const auto& [own, gpu] : modes) {
    // Names the failing pair by its number, as the loop shares its expectations.
    SCOPED_TRACE(static_cast<int>(own));
    EXPECT_EQ(gpu_present_mode(own), gpu);
    EXPECT_EQ(present_mode_of(gpu), own);
  }
}

// The kind changes from round to round while the other fields stay fixed, so a field that is
// dropped or mixed up with another shows in each round.
TEST(GraphicsValues, AnAdaptersWordsAndKindAreKeptAsTheRenderersOwn) {
  const std::pair<ov_gpu::DeviceType, DeviceType> kinds[] = {
      {ov_gpu::DeviceType::Other, DeviceType::Other},
      {ov_gpu::DeviceType::IntegratedGpu, DeviceType::IntegratedGpu},
      {ov_gpu::DeviceType::DiscreteGpu, DeviceType::DiscreteGpu},
      {ov_gpu::DeviceType::VirtualGpu, DeviceType::VirtualGpu},
      {ov_gpu::DeviceType::Cpu, DeviceType::Cpu},
  };
  for (const auto& [gpu, own] : kinds) {
    SCOPED_TRACE(static_cast<int>(gpu));
    const AdapterInfo info = adapter_info_of({.name = "llvmpipe (LLVM 15.0.6, 256 bits)",
                                              .vendor = 0x10005,
                                              .device = 7,
                                              .device_type = gpu,
                                              .driver = "Mesa 22.3.6",
                                              .backend = "Vulkan"});
    EXPECT_EQ(info.device_type, own);
    EXPECT_EQ(info.name, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(info.vendor, 0x10005u);
    EXPECT_EQ(info.device, 7u);
    EXPECT_EQ(info.driver, "Mesa 22.3.6");
    EXPECT_EQ(info.backend, "Vulkan");
  }
}

}  // namespace
}  // namespace ov_render
