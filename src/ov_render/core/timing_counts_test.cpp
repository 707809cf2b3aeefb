// The per-thread command counters, apart from the other timing tests: these start threads and run under
// ThreadSanitizer.
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/core/timing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace ov_render::timing {
namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;

TEST(Counts, UploadsOf10And0And4096BytesAreThreeWritesOf4106Bytes) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  ov_gpu::Buffer b = gpu.device.create_buffer({"uniforms", 8192, ov_gpu::BufferUsage::CopyDst});
  take_frame_counts();
  std::vector<std::byte> data(4096);
  write_buffer(gpu.queue, b, 0, std::span(data).first(10));
  write_buffer(gpu.queue, b, 0, {});
  write_buffer(gpu.queue, b, 0, data);
  const FrameCounts counts = take_frame_counts();
  EXPECT_EQ(counts.queue_writes, 3u);
  EXPECT_EQ(counts.queue_write_bytes, 4106u);
  EXPECT_EQ(take_frame_counts(), FrameCounts{});
  // The GPU layer refuses the 10-byte write (not whole words) after it was counted; the empty one is ignored.
  ASSERT_THAT(gpu.errors(), SizeIs(1));
  EXPECT_THAT(gpu.errors()[0], HasSubstr("uniforms"));
  EXPECT_EQ(submit(gpu.queue, {}), 1u);
}

TEST(Counts, WritesOfAnotherThreadStayThere) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  ov_gpu::Buffer b = gpu.device.create_buffer({"b", 256, ov_gpu::BufferUsage::CopyDst});
  take_frame_counts();
  std::vector<std::byte> data(16);
  FrameCounts worker;
  std::thread([&] {
    write_buffer(gpu.queue, b, 0, data);
    worker = take_frame_counts();
  }).join();
  EXPECT_EQ(worker.queue_writes, 1u);
  EXPECT_EQ(take_frame_counts(), FrameCounts{});
}

}  // namespace
}  // namespace ov_render::timing
