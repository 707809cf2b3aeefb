/*
 * Checks that queue writes staged by two threads at once all reach one buffer. The writers fill
 * separate halves, with submits from either thread in between. After both have joined, the main
 * thread copies the buffer to a mappable one, waits in `poll` for the map callback and compares
 * all 256 values.
 */
#include "ov_gpu/device.hpp"

#include "ov_gpu/command.hpp"
#include "ov_gpu/testing/lavapipe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace ov_gpu {
namespace {

using ::testing::IsEmpty;

TEST(Device, BuffersWrittenFromTwoThreadsReachTheGpu) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  Buffer target = gpu.device.create_buffer({"target", 1024, BufferUsage::CopyDst | BufferUsage::CopySrc});
  auto writer = [&](std::uint32_t base) {
    for (std::uint32_t i = 0; i < 128; ++i) {
      const std::uint32_t value = base + i;
      // Base 1000 fills bytes 0 to 511 and base 2000 bytes 512 to 1023; with base 2000, i = 3
      // lands at 512 + 12 = 524.
      gpu.queue.write_buffer(target, (base / 1000 - 1) * 512 + i * 4, std::as_bytes(std::span(&value, 1)));
      if (i % 16 == 0) gpu.queue.submit({});
    }
  };
  std::thread a(writer, 1000);
  std::thread b(writer, 2000);
  a.join();
  b.join();
  Buffer readback = gpu.device.create_buffer({"readback", 1024, BufferUsage::MapRead | BufferUsage::CopyDst});
  CommandEncoder encoder = gpu.device.create_command_encoder("copy");
  encoder.copy_buffer_to_buffer(target, 0, readback, 0, 1024);
  // Also carries the writes staged after each loop's last submit at i = 112, ahead of the copy.
  gpu.queue.submit({encoder.finish()});
  bool mapped = false;
  readback.map_async(MapMode::Read, 0, 1024, [&](MapStatus s) { mapped = s == MapStatus::Success; });
  gpu.device.poll(PollType::Wait);
  ASSERT_TRUE(mapped);
  std::span<std::byte> bytes = readback.mapped_range(0, 1024);
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + i * 4, 4);
    EXPECT_EQ(v, i < 128 ? 1000 + i : 2000 + (i - 128)) << i;
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_gpu
