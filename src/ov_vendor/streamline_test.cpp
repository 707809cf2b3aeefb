/*
 * Drives start() through scripted interposers and checks its three outcomes: refused, shut down
 * again, or running with a stored record. The tests pass their own ApiCell, so the process-wide
 * cell stays empty and they don't affect one another. RecordedLog captures the lines, which are
 * compared word for word. The result texts and the log callback are tested directly.
 */
#include "ov_vendor/streamline.hpp"

#include "ov_vendor/testing/fake_streamline.hpp"
#include "ov_vendor/testing/recorded_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_vendor::streamline {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Codes 39 and 40 sit on either side of the table's end, and -1 covers the lower bound.
TEST(StreamlineResultTest, CodesReadAsTheirTextsAndFailuresInTheSharedFormat) {
  EXPECT_STREQ(result_text(0), "ok");
  EXPECT_STREQ(result_text(21), "not initialized");
  EXPECT_STREQ(result_text(39), "out of VRAM");
  EXPECT_STREQ(result_text(40), "unknown error");
  EXPECT_STREQ(result_text(-1), "unknown error");
  EXPECT_TRUE(check("slInit", 0).has_value());
  EXPECT_EQ(check("slSetConstants", 21).error(), "slSetConstants: not initialized (21)");
  EXPECT_EQ(check("slInit", 40).error(), "slInit: unknown error (40)");
}

// The loader's text must come through without a prefix, and a refused load must not log anything.
TEST(StreamlineStartTest, WithoutTheInterposerTheStartFailsWithTheLoadersText) {
  ApiCell cell;
  ov_vendor::testing::RecordedLog log(ov_base::LogLevel::Info);
  auto started = start(platform_library(), cell);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "sl.interposer.dll not found");
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST(StreamlineStartTest, BothFeatureTestsFailingWithoutADriverShutsStreamlineDown) {
  ov_vendor::testing::FakeStreamline sl;
  // Codes 6 and 32 differ so that the expected list also proves which text belongs to which
  // feature and that DLSS comes first.
  sl.supported = {{kDlss, 6}, {kReflex, 32}};
  ov_vendor::testing::FakeInterposer interposer(sl);
  ApiCell cell;
  ov_vendor::testing::RecordedLog log(ov_base::LogLevel::Info);
  auto started = start(interposer, cell);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "DLSS: no supported adapter, Reflex: feature not supported");
  // slInit had succeeded, so exactly one shutdown must balance it.
  EXPECT_EQ(sl.shutdowns, 1);
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_THAT(log.lines(), ElementsAre("vendor: Streamline: nothing supported (DLSS: no supported adapter, Reflex: "
                                       "feature not supported) and no NVIDIA driver: the plain loader"));
}

TEST(StreamlineStartTest, WithADriverOrOneWorkingFeatureStreamlineStays) {
  ov_vendor::testing::FakeStreamline sl;
  ov_vendor::testing::FakeInterposer interposer(sl);
  {
    sl.supported = {{kDlss, 6}, {kReflex, 32}};
    // Same failures as in the test before; the driver alone turns the outcome from shutdown to
    // staying.
    interposer.driver = true;
    ApiCell cell;
    ov_vendor::testing::RecordedLog log(ov_base::LogLevel::Info);
    auto started = start(interposer, cell);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(*started, cell.get());
    EXPECT_EQ((*started)->path, "game/streamline/sl.interposer.dll");
    EXPECT_THAT(log.lines(), ElementsAre("vendor: Streamline: nothing supported for an empty adapter (DLSS: no "
                                         "supported adapter, Reflex: feature not supported); an NVIDIA driver is "
                                         "present, so it stays: the device check decides",
                                         "vendor: Streamline 2.14.16 from game/streamline/sl.interposer.dll"));
  }
  {
    // DLSS is absent from the map and so reads as supported. With one failure out of two, start()
    // doesn't ask about the driver, and the Reflex failure leaves no log line.
    sl.supported = {{kReflex, 32}};
    interposer.driver = false;
    ApiCell cell;
    ov_vendor::testing::RecordedLog log(ov_base::LogLevel::Info);
    ASSERT_TRUE(start(interposer, cell).has_value());
    EXPECT_THAT(log.lines(), ElementsAre("vendor: Streamline 2.14.16 from game/streamline/sl.interposer.dll"));
    // A second record for the same cell is dropped: the first stays.
    const SlApi* first = cell.get();
    EXPECT_EQ(cell.store(std::make_unique<SlApi>()), first);
  }
  // Covers both starts above, which share this script.
  EXPECT_EQ(sl.shutdowns, 0);
}

TEST(StreamlineStartTest, AMissingExportOrAFailedInitEndsTheStart) {
  ov_vendor::testing::FakeStreamline sl;
  ov_vendor::testing::FakeInterposer interposer(sl);
  ApiCell cell;
  // The name is prefixed by start()'s resolve step; the interposer supplies just the reason.
  interposer.missing_export = "slEvaluateFeature";
  EXPECT_EQ(start(interposer, cell).error(), "slEvaluateFeature: GetProcAddress failed");
  // Cleared so that the second start gets past resolving and reaches slInit. The cell can be
  // reused because a failed start stores nothing.
  interposer.missing_export.clear();
  sl.init = 2;
  EXPECT_EQ(start(interposer, cell).error(), "slInit: driver out of date (2)");
  EXPECT_EQ(cell.get(), nullptr);
}

// The debug message is below the recorder's level and the null one is ignored, which leaves two
// lines. An empty message is still logged, with the prefix alone.
TEST(StreamlineLogTest, MessagesLoseTrailingWhiteSpaceAndTakeTheirLevel) {
  ov_vendor::testing::RecordedLog log(ov_base::LogLevel::Info);
  on_log(2, "plugin missing  \r\n");
  on_log(1, "");
  on_log(0, "debug only");
  on_log(2, nullptr);
  EXPECT_THAT(log.lines(), ElementsAre("streamline: plugin missing", "streamline: "));
}

}  // namespace
}  // namespace ov_vendor::streamline
