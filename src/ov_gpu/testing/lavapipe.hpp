// This file defines the test harness of the GPU layer: a device on Mesa's software driver (lavapipe), which
// needs no display and no GPU, with every uncaptured error and the device's loss collected for the test to
// check.
//
//   ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
//   ... gpu.device.create_buffer(...) ...
//   EXPECT_THAT(gpu.errors(), IsEmpty());
//
// With OV_GPU_VALIDATION=1 in the environment the instance runs under the Khronos validation layer with
// synchronisation checks, and every message it gives fails the running test.
//
// The loader and the driver stay loaded for the rest of the process once opened: unloaded, the driver's
// own allocations read as leaks of "<unknown module>" to LeakSanitizer, which no suppression by module name
// can match. The GPU test programs' main (testing/gpu_test_main.cpp) pins both before the first test.
#pragma once

#include "ov_gpu/instance.hpp"
#include "ov_gpu/vulkan.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ov_gpu::testing {

// What the device's handlers saw.
struct Reports {
  std::mutex mutex;  // guards the lists
  std::vector<std::string> errors;
  std::vector<std::pair<DeviceLostReason, std::string>> losses;
};

struct Lavapipe {
  Instance instance;
  Adapter adapter;
  Device device;
  Queue queue;
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();

  // Opens lavapipe with every feature it has and WebGPU's default limits. `lookup`, when given, replaces
  // the loader's `vkGetInstanceProcAddr` (to override single entry points). Stops the test program with a
  // message when lavapipe cannot be opened.
  static Lavapipe open(PFN_vkGetInstanceProcAddr lookup = nullptr);

  std::vector<std::string> errors() const;
  std::vector<std::pair<DeviceLostReason, std::string>> losses() const;
  void clear_errors() const;
};

// Copies `size` bytes of `source` (a copy source) into a mappable buffer and reads them back, waiting for the
// GPU; empty when the map fails.
std::vector<std::byte> read_buffer(const Device& device, const Queue& queue, const Buffer& source, std::uint64_t size);
std::vector<std::byte> read_buffer(Lavapipe& gpu, const Buffer& source, std::uint64_t size);
// The texels of mip 0, layer `layer` of a colour texture (a copy source), rows packed tightly.
std::vector<std::byte> read_texture(Lavapipe& gpu, const Texture& texture, std::uint32_t layer = 0);

// Records and submits one compute pass running `pipeline` over `workgroups` workgroups with `group` as group 0.
void dispatch_once(Lavapipe& gpu, const ComputePipeline& pipeline, const BindGroup& group, std::uint32_t workgroups = 1);

// The loader's own `vkGetInstanceProcAddr` (the loader kept loaded).
PFN_vkGetInstanceProcAddr loader_lookup();

// Points the loader at lavapipe alone and loads the loader and lavapipe for the rest of the process, so that
// the driver's allocations still name their module when LeakSanitizer reports at exit, however often the
// loader opens and closes the driver in between. Stops the program with a message when either is missing.
void keep_driver_loaded();

}  // namespace ov_gpu::testing
