/*
 * Checks the timing code at two levels: `spans_from_ticks` on made-up ticks and on one hand-wired
 * GPU readback, then `GpuTimer` through whole frames. The timer tests that read a result follow
 * one order: begin a frame, record scopes, finish, submit, poll until the map is done, then begin
 * another frame, because that is where results are picked up. The remaining tests cover a device
 * without timestamps, a full query set and a frame that finds no free slot.
 */
#include "ov_render/core/timing.hpp"

#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace ov_render::timing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

TEST(Spans, TicksBecomeNamedSpans) {
  // An empty `spans` means that no result at all is expected, and `total_ms` is then not compared.
  struct Case {
    const char* name;
    std::vector<std::uint64_t> ticks;
    std::vector<TimerRecord> records;
    double period;
    std::optional<std::vector<TimingSpan>> spans;
    double total_ms;
  };
  // In the second case the ticks 1000, 3000 and 5000 are kept: "sky" lasts 2000 ticks of 1000 ns,
  // or 2 ms, the unlabelled record gives no span, and "after" comes last and has no end. In the
  // third, "a" runs from 100 to 200 and from 300 to 400 at 1 ms a tick, which sums to 200 ms,
  // while the total also covers the unlabelled 400 to 500. In the fourth the median is 3000, and a
  // distance of exactly 1e9 ticks is already too far.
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
    // Compared before either optional is dereferenced; a case that expects no result ends at the
    // next line.
    ASSERT_EQ(result.has_value(), c.spans.has_value());
    if (!result) continue;
    ASSERT_THAT(result->spans, SizeIs(c.spans->size()));
    for (std::size_t i = 0; i < c.spans->size(); ++i) {
      EXPECT_EQ(result->spans[i].name, (*c.spans)[i].name);
      EXPECT_NEAR(result->spans[i].ms, (*c.spans)[i].ms, 1e-9);
    }
    EXPECT_NEAR(result->total_ms, c.total_ms, 1e-9);
  }
}

// Does by hand what `GpuTimer` does for a frame, so that real ticks reach `spans_from_ticks`
// without the slot logic.
TEST(Spans, OneTimedFrameOnTheGpuGivesItsPass) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  ov_gpu::QuerySet queries = gpu.device.create_query_set({"gpu timer", ov_gpu::QueryType::Timestamp, 256});
  ov_gpu::Buffer resolve = gpu.device.create_buffer(
      {"gpu timer resolve", 2048, ov_gpu::BufferUsage::QueryResolve | ov_gpu::BufferUsage::CopySrc});
  ov_gpu::Buffer readback = gpu.device.create_buffer(
      {"gpu timer readback", 2048, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  encoder.begin_compute_pass({"ao", ov_gpu::PassTimestampWrites{queries, 0, 1}}).end();
  encoder.resolve_query_set(queries, 0, 2, resolve, 0);
  // Two ticks of 8 bytes, the begin and end of the one pass.
  encoder.copy_buffer_to_buffer(resolve, 0, readback, 0, 16);
  submit(gpu.queue, {encoder.finish()});
  bool mapped = false;
  // The callback writes to a local by reference, so the waiting poll below has to run it before
  // the test reads `mapped`.
  readback.map_async(ov_gpu::MapMode::Read, 0, 16, [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  gpu.device.poll(ov_gpu::PollType::Wait);
  ASSERT_TRUE(mapped);
  std::array<std::uint64_t, 2> ticks{};
  std::memcpy(ticks.data(), readback.mapped_range(0, 16).data(), 16);
  const std::vector<TimerRecord> records = {{"ao", {}}, {}};
  const auto result = spans_from_ticks(ticks, records, gpu.queue.timestamp_period());
  ASSERT_TRUE(result.has_value());
  ASSERT_THAT(result->spans, SizeIs(1));
  EXPECT_EQ(result->spans[0].name, "ao");
  // The pass is empty, so its two ticks may be equal and a length of 0 is accepted.
  EXPECT_GE(result->spans[0].ms, 0.0);
  EXPECT_THAT(gpu.errors(), ElementsAre());
}

// Lavapipe with a device of the given timestamp features.
struct TimedGpu {
  explicit TimedGpu(ov_gpu::Features features)
      : device(*gpu.adapter.request_device({"timed", features, ov_gpu::Limits::defaults()})), queue(device.queue()) {}
  // Members are built in the order declared here: the device comes from this object's adapter and
  // the queue from the device, so `gpu` must stay first.
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  ov_gpu::Device device;
  ov_gpu::Queue queue;
};

// `GpuTimer` itself looks at the first and the last of these; the last makes `scope_in_pass` write
// a timestamp of its own.
constexpr ov_gpu::Features kAllTimestamps = ov_gpu::Features::TimestampQuery |
                                            ov_gpu::Features::TimestampQueryInsideEncoders |
                                            ov_gpu::Features::TimestampQueryInsidePasses;

TEST(GpuTimer, WithoutTimestampQueriesThereIsNoTimerButPassesAreCounted) {
  // Must exist before the timer is created, because the log line comes from `create`.
  ov_platform::testing::CapturingLogger logger;
  TimedGpu gpu(ov_gpu::Features::None);
  EXPECT_FALSE(GpuTimer::create(gpu.device, gpu.queue).has_value());
  EXPECT_THAT(logger.records(), ElementsAre("INFO ov_render::timing: GPU timing: no timestamp queries on this device"));
  // Clears whatever was counted on this thread before, so the 1 expected below belongs to the next
  // call alone.
  take_frame_counts();
  EXPECT_FALSE(scope_begin(nullptr, "ground").has_value());
  EXPECT_EQ(take_frame_counts().passes, 1u);
}

TEST(GpuTimer, ATimedFrameIsReadBackAtALaterFrameStart) {
  ov_platform::testing::CapturingLogger logger;
  TimedGpu gpu(kAllTimestamps);
  std::optional<GpuTimer> timer = GpuTimer::create(gpu.device, gpu.queue);
  ASSERT_TRUE(timer.has_value());
  EXPECT_THAT(logger.records(),
              ElementsAre("INFO ov_render::timing: GPU timing: timestamp queries on (1 ns a tick, inside passes too)"));
  ov_gpu::Texture target = gpu.device.create_texture(
      {"target", {8, 8, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm, ov_gpu::TextureUsage::RenderAttachment});
  timer->begin_frame(gpu.device);
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  encoder.begin_compute_pass({"ao", scope_begin(&*timer, "ao")}).end();
  {
    // The block ends the pass object's life before `finish_frame` records its resolve and copy on
    // the same encoder.
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "ground", .color_attachments = {{target.create_view()}}, .timestamp_writes = scope_begin(&*timer, "ground")});
    // The records now read "ao", end, "ground", end, "cliffs". Sorting by tick puts "cliffs" ahead
    // of the end of its pass, so "ground" lasts until "cliffs" starts, and "cliffs" until the pass
    // ends.
    scope_in_pass(&*timer, pass, "cliffs");
  }
  timer->finish_frame(encoder);
  submit(gpu.queue, {encoder.finish()});
  // Even a finished readback shows up no earlier than the next `begin_frame`, the one place that
  // reads slots.
  EXPECT_FALSE(timer->latest().has_value());
  // Waits for the GPU, so the map callback has run and the next frame start finds the slot mapped.
  gpu.device.poll(ov_gpu::PollType::Wait);
  timer->begin_frame(gpu.device);
  ASSERT_TRUE(timer->latest().has_value());
  EXPECT_EQ(timer->latest()->frame, 1u);
  std::vector<std::string> names;
  for (const TimingSpan& span : timer->latest()->spans) names.push_back(span.name);
  EXPECT_THAT(names, ElementsAre("ao", "ground", "cliffs"));
  EXPECT_THAT(gpu.gpu.errors(), ElementsAre());
}

TEST(GpuTimer, ScopesInAPassJoinItsNameWithoutTimestampsInsidePasses) {
  TimedGpu gpu(ov_gpu::Features::TimestampQuery);
  std::optional<GpuTimer> timer = GpuTimer::create(gpu.device, gpu.queue);
  ASSERT_TRUE(timer.has_value());
  ov_gpu::Texture target = gpu.device.create_texture(
      {"target", {8, 8, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm, ov_gpu::TextureUsage::RenderAttachment});
  timer->begin_frame(gpu.device);
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  {
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "ground", .color_attachments = {{target.create_view()}}, .timestamp_writes = scope_begin(&*timer, "ground")});
    // Without timestamps inside passes, both names go to the inner list of the open "ground"
    // record and use no query.
    scope_in_pass(&*timer, pass, "cliffs");
    scope_in_pass(&*timer, pass, "cover");
  }
  timer->finish_frame(encoder);
  submit(gpu.queue, {encoder.finish()});
  gpu.device.poll(ov_gpu::PollType::Wait);
  timer->begin_frame(gpu.device);
  ASSERT_TRUE(timer->latest().has_value());
  // The frame holds two records, the pass's begin and end, hence a single span with the joined
  // name.
  ASSERT_THAT(timer->latest()->spans, SizeIs(1));
  EXPECT_EQ(timer->latest()->spans[0].name, "ground+cliffs+cover");
  EXPECT_THAT(gpu.gpu.errors(), ElementsAre());
}

TEST(GpuTimer, The129thPassOfAFrameGetsNoTimestamps) {
  TimedGpu gpu(kAllTimestamps);
  std::optional<GpuTimer> timer = GpuTimer::create(gpu.device, gpu.queue);
  timer->begin_frame(gpu.device);
  for (int i = 0; i < 128; ++i) {
    const auto writes = scope_begin(&*timer, "pass");
    ASSERT_TRUE(writes.has_value()) << i;
    // Pass `i` gets queries 2i and 2i + 1, so the last one, 127, takes 254 and 255.
    EXPECT_EQ(writes->beginning_of_pass_write_index, 2u * i);
    EXPECT_EQ(writes->end_of_pass_write_index, 2u * i + 1);
  }
  // All 256 queries are used: there is neither a pair left for a pass nor a single one for a
  // begin-only scope.
  EXPECT_FALSE(scope_begin(&*timer, "pass").has_value());
  EXPECT_FALSE(scope_begin_only(&*timer, "vendor upscaler").has_value());
}

TEST(GpuTimer, AFrameWhileAllSlotsWaitIsNotTimed) {
  TimedGpu gpu(kAllTimestamps);
  std::optional<GpuTimer> timer = GpuTimer::create(gpu.device, gpu.queue);
  // Four frames whose command buffers are never submitted keep their slots waiting for their maps.
  std::vector<ov_gpu::CommandEncoder> unsubmitted;
  // One frame for each of the timer's four slots.
  for (int frame = 0; frame < 4; ++frame) {
    timer->begin_frame(gpu.device);
    unsubmitted.push_back(gpu.device.create_command_encoder("frame"));
    // The scope is needed: a frame without records would have its slot freed by `finish_frame`
    // instead of left waiting.
    ASSERT_TRUE(scope_begin(&*timer, "pass").has_value()) << frame;
    unsubmitted.back().begin_compute_pass({"pass"}).end();
    timer->finish_frame(unsubmitted.back());
  }
  timer->begin_frame(gpu.device);
  EXPECT_FALSE(scope_begin(&*timer, "pass").has_value());
  // Dropped unsubmitted, their maps fail: the slots are free again at the next frame.
  unsubmitted.clear();
  // The same call frees the failed slots and then takes one of them, so this frame is timed again.
  timer->begin_frame(gpu.device);
  EXPECT_TRUE(scope_begin(&*timer, "pass").has_value());
}

}  // namespace
}  // namespace ov_render::timing
