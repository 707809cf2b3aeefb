/*
 * Checks the per-thread write counters and the conversion from ticks to spans, first with
 * hand-made numbers and then with real timestamps. The tests that need a device open their own
 * Lavapipe one, and the counter tests take the counts once beforehand so that they start from
 * zero. The GPU test follows the whole path of a timestamp: pass, query set, resolve buffer,
 * readback buffer, then `spans_from_ticks`.
 */
#include "ov_render/timing.hpp"

#include <ov_gpu/testing/lavapipe.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace ov_render::timing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

TEST(Counts, UploadsOf10And0And4096BytesAreThreeWritesOf4106Bytes) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  ov_gpu::Buffer b = gpu.device.create_buffer({"uniforms", 8192, ov_gpu::BufferUsage::CopyDst});
  // Drops whatever earlier code on this thread has counted; without it the totals below would
  // depend on test order.
  take_frame_counts();
  std::vector<std::byte> data(4096);
  write_buffer(gpu.queue, b, 0, std::span(data).first(10));
  write_buffer(gpu.queue, b, 0, {});
  write_buffer(gpu.queue, b, 0, data);
  const FrameCounts counts = take_frame_counts();
  EXPECT_EQ(counts.queue_writes, 3u);
  EXPECT_EQ(counts.queue_write_bytes, 4106u);
  // A second take with no write between finds zeros, which shows that the first one cleared the
  // counters.
  EXPECT_EQ(take_frame_counts(), FrameCounts{});
  // The GPU layer refuses the 10-byte write (not whole words) after it was counted; the empty one is ignored.
  ASSERT_THAT(gpu.errors(), SizeIs(1));
  EXPECT_THAT(gpu.errors()[0], HasSubstr("uniforms"));
  // An empty list still counts as a submission, and the first index on this fresh queue is 1.
  EXPECT_EQ(submit(gpu.queue, {}), 1u);
}

TEST(Counts, WritesOfAnotherThreadStayThere) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  ov_gpu::Buffer b = gpu.device.create_buffer({"b", 256, ov_gpu::BufferUsage::CopyDst});
  take_frame_counts();
  std::vector<std::byte> data(16);
  FrameCounts worker;
  // The worker takes its own counts before it ends, as they are gone with the thread. The
  // immediate join makes reading `worker` afterwards free of a race.
  std::thread([&] {
    write_buffer(gpu.queue, b, 0, data);
    worker = take_frame_counts();
  }).join();
  EXPECT_EQ(worker.queue_writes, 1u);
  EXPECT_EQ(take_frame_counts(), FrameCounts{});
}

TEST(Spans, TicksBecomeNamedSpans) {
  // `spans` without a value means that no result is expected at all, which differs from a result
  // with an empty list.
  struct Case {
    const char* name;
    std::vector<std::uint64_t> ticks;
    std::vector<TimerRecord> records;
    double period;
    std::optional<std::vector<TimingSpan>> spans;
    double total_ms;
  };
  // Milliseconds are ticks × period / 1e6. In the first case 3000 ticks of 1000 ns give 3 ms. In
  // the second the unwritten tick is skipped, so "sky" runs from 1000 to 3000, and "after" holds
  // the last tick, which has no next one to measure to. In the third "a" gets 100 + 100 ticks of 1
  // ms.
  const std::vector<Case> cases = {
      {"scopes noted inside a pass join its name, pass begin to pass end",
       {1000, 4000},
       {{"ground", {"cliffs", "cover"}}, {}},
       1000.0,
       std::vector<TimingSpan>{{"ground+cliffs+cover", 3.0}},
       3.0},
      {"an unwritten query reads 0 and is left out",
       {1000, 0, 3000, 5000},
       {{"sky", {}}, {"lost", {}}, {}, {"after", {}}},
       1000.0,
       std::vector<TimingSpan>{{"sky", 2.0}},
       4.0},
      {"spans of one name are summed where the name first appears",
       {100, 200, 300, 400, 500},
       {{"a", {}}, {"b", {}}, {"a", {}}, {}, {}},
       1e6,
       std::vector<TimingSpan>{{"a", 200.0}, {"b", 100.0}},
       400.0},
      {"a tick a second or more from the median is garbage",
       {1000, 2000, 3000, 3000 + 1000000000ull},
       {{"x", {}}, {"y", {}}, {}, {"z", {}}},
       1.0,
       std::vector<TimingSpan>{{"x", 0.001}, {"y", 0.001}},
       0.002},
      {"no written tick gives no result", {0, 0}, {{"a", {}}, {}}, 1.0, std::nullopt, 0.0},
      {"ticks without records are ignored", {10, 20, 30}, {{"a", {}}, {}}, 1e6, std::vector<TimingSpan>{{"a", 10.0}},
       10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = spans_from_ticks(c.ticks, c.records, c.period);
    ASSERT_EQ(result.has_value(), c.spans.has_value());
    if (!result) continue;
    // Stops here on a wrong count, because the loop below indexes both lists.
    ASSERT_THAT(result->spans, SizeIs(c.spans->size()));
    for (std::size_t i = 0; i < c.spans->size(); ++i) {
      EXPECT_EQ(result->spans[i].name, (*c.spans)[i].name);
      EXPECT_NEAR(result->spans[i].ms, (*c.spans)[i].ms, 1e-9);
    }
    EXPECT_NEAR(result->total_ms, c.total_ms, 1e-9);
  }
}

TEST(Spans, OneTimedFrameOnTheGpuGivesItsPass) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  ov_gpu::QuerySet queries = gpu.device.create_query_set({"gpu timer", ov_gpu::QueryType::Timestamp, 256});
  // 256 queries of 8 bytes fill the 2048 bytes. The resolve buffer is not mappable, so the ticks
  // are copied on to a second buffer that is.
  ov_gpu::Buffer resolve = gpu.device.create_buffer(
      {"gpu timer resolve", 2048, ov_gpu::BufferUsage::QueryResolve | ov_gpu::BufferUsage::CopySrc});
  ov_gpu::Buffer readback = gpu.device.create_buffer(
      {"gpu timer readback", 2048, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  encoder.begin_compute_pass({"ao", ov_gpu::PassTimestampWrites{queries, 0, 1}}).end();
  encoder.resolve_query_set(queries, 0, 2, resolve, 0);
  encoder.copy_buffer_to_buffer(resolve, 0, readback, 0, 16);
  submit(gpu.queue, {encoder.finish()});
  bool mapped = false;
  readback.map_async(ov_gpu::MapMode::Read, 0, 16, [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  // The mapping callback has to run before `mapped` is read, so this waits for the device.
  gpu.device.poll(ov_gpu::PollType::Wait);
  ASSERT_TRUE(mapped);
  std::array<std::uint64_t, 2> ticks{};
  std::memcpy(ticks.data(), readback.mapped_range(0, 16).data(), 16);
  // Records match ticks by index: query 0 begins "ao", and query 1 only closes it.
  const std::vector<TimerRecord> records = {{"ao", {}}, {}};
  const auto result = spans_from_ticks(ticks, records, gpu.queue.timestamp_period());
  ASSERT_TRUE(result.has_value());
  ASSERT_THAT(result->spans, SizeIs(1));
  EXPECT_EQ(result->spans[0].name, "ao");
  // The pass is empty, so both timestamps may be equal and 0 ms is valid.
  EXPECT_GE(result->spans[0].ms, 0.0);
  EXPECT_THAT(gpu.errors(), ElementsAre());
}

}  // namespace
}  // namespace ov_render::timing
