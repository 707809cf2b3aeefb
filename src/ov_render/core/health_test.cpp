/*
 * Tests the health record by itself and on a software device. The logging and rebuild rules are
 * checked by calling the functions with made-up messages and times, so no test waits for real
 * seconds. The device tests then show that the installed handlers are reached, and that an orderly
 * end is not reported as a loss.
 */
#include "ov_render/core/health.hpp"

#include "ov_gpu/command.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_render {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;
using std::chrono::seconds;

TEST(Health, ErrorsAreLoggedOneToSixteenThenJustPastPowersOfTwo) {
  ov_platform::testing::CapturingLogger logger;
  DeviceHealth health;
  // 130 errors reach just past 128, so the last one logged is 129.
  for (int i = 0; i < 130; ++i) on_gpu_error(health, "bad");
  std::vector<int> logged;
  for (const std::string& record : logger.records()) {
    int n = 0;
    // Reads the number back out of the record, which also checks the level, the source and the
    // start of the wording.
    ASSERT_EQ(std::sscanf(record.c_str(), "ERROR ov_render: GPU error (%d so far): bad", &n), 1) << record;
    logged.push_back(n);
  }
  EXPECT_THAT(logged, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 33, 65, 129));
  EXPECT_EQ(health.gpu_errors.load(), 130u);
}

// Destroyed comes first to show that it leaves the message slot empty for the Unknown loss after
// it. All three losses are logged, even those whose text is not kept.
TEST(Health, AnUnknownLossKeepsTheFirstMessageAndDestroyedOnlySetsTheFlag) {
  ov_platform::testing::CapturingLogger logger;
  DeviceHealth health;
  on_device_lost(health, ov_gpu::DeviceLostReason::Destroyed, "gone");
  EXPECT_TRUE(health.lost.load());
  EXPECT_FALSE(health.lost_message.has_value());
  on_device_lost(health, ov_gpu::DeviceLostReason::Unknown, "first");
  on_device_lost(health, ov_gpu::DeviceLostReason::Unknown, "second");
  EXPECT_EQ(health.lost_message, "Unknown: first");
  EXPECT_THAT(logger.records(), ElementsAre("ERROR ov_render: GPU device lost (Destroyed): gone",
                                            "ERROR ov_render: GPU device lost (Unknown): first",
                                            "ERROR ov_render: GPU device lost (Unknown): second"));
}

TEST(Health, AStuckGpuNeedsARebuildAfter60SubmissionsAnd8Seconds) {
  // The tracker's state as after submissions of frames none of which finished.
  DeviceHealth health;
  const auto start = std::chrono::steady_clock::time_point{} + seconds(100);
  health.first_submission = start;
  health.submissions = 59;
  // Long enough but one submission short; the next check has the submissions but is a second
  // early, and the third meets both limits exactly.
  EXPECT_FALSE(needs_rebuild(health, start + seconds(20)));
  health.submissions = 60;
  EXPECT_FALSE(needs_rebuild(health, start + seconds(7)));
  EXPECT_TRUE(needs_rebuild(health, start + seconds(8)));
  // A finished frame overrules the stuck test, while a lost device overrules the finished frame.
  health.done->store(true);
  EXPECT_FALSE(needs_rebuild(health, start + seconds(20)));
  health.lost = true;
  EXPECT_TRUE(needs_rebuild(health, start + seconds(20)));
}

TEST(Health, AFinishedFrameStopsTheTracker) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  DeviceHealth health;
  const auto start = std::chrono::steady_clock::time_point{} + seconds(100);
  gpu.queue.submit({});
  track_frame_done(health, gpu.device, gpu.queue, start);
  EXPECT_EQ(health.submissions, 1u);
  // Waits for the submitted work to finish, which lets the queue's callback set the flag.
  gpu.device.poll(ov_gpu::PollType::Wait);
  EXPECT_TRUE(health.done->load());
  // A hundred more calls over 99 seconds would pass both limits if the tracker were still
  // counting.
  for (int i = 0; i < 100; ++i) track_frame_done(health, gpu.device, gpu.queue, start + seconds(i));
  EXPECT_EQ(health.submissions, 1u);
  EXPECT_FALSE(needs_rebuild(health, start + seconds(100)));
}

// Provokes one real error and one real loss, so the path from the device through the handlers to
// the record and the log is covered.
TEST(Health, HandlersSeeTheGpuLayersErrorsAndItsDestruction) {
  ov_platform::testing::CapturingLogger logger;
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  auto health = std::make_shared<DeviceHealth>();
  const HealthHandlers handlers = install_health_handlers(gpu.device, health);
  // A buffer of size zero is an error, and its label is what the first log record is searched for.
  gpu.device.create_buffer({"empty", 0, ov_gpu::BufferUsage::CopyDst});
  EXPECT_EQ(health->gpu_errors.load(), 1u);
  // The hold is still in place here, so this destruction must be reported.
  gpu.device.destroy();
  EXPECT_TRUE(health->lost.load());
  ASSERT_THAT(logger.records(), SizeIs(2));
  EXPECT_THAT(logger.records()[0], HasSubstr("\"empty\""));
  EXPECT_THAT(logger.records()[1], HasSubstr("GPU device lost (Destroyed)"));
}

// The renderer's own end drops its device last: that is no loss, and nothing is logged.
TEST(Health, TheHoldsEndTakesTheLostHandlerOffSoTheDevicesOwnEndSaysNothing) {
  ov_platform::testing::CapturingLogger logger;
  auto health = std::make_shared<DeviceHealth>();
  {
    ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
    HealthHandlers handlers = install_health_handlers(gpu.device, health);
    // Locals end in reverse order: `moved` takes the handler off, the emptied `handlers` does
    // nothing, and only then does `gpu` drop the device.
    HealthHandlers moved = std::move(handlers);  // the hold moves; only its last place takes the handler off
  }
  EXPECT_FALSE(health->lost.load());
  EXPECT_THAT(logger.records(), SizeIs(0));
}

TEST(Health, ARenderersEndLogsNoLostDevice) {
  ov_platform::testing::CapturingLogger logger;
  std::unique_ptr<Renderer> renderer = testing::offscreen_renderer(16, 16);
  // A share of the record, taken before the reset so that it can still be read once the renderer
  // is gone.
  const std::shared_ptr<DeviceHealth> health = renderer->health;
  renderer.reset();
  EXPECT_FALSE(health->lost.load());
  // Looks only for loss records, since making a renderer may log other things.
  for (const std::string& record : logger.records()) EXPECT_THAT(record, Not(HasSubstr("GPU device lost"))) << record;
}

}  // namespace
}  // namespace ov_render
