/*
 * Drives `SetupModel` over a fake host and a fake renderer, with no real window, GPU or update
 * thread. The fixture brings the model to the point where a ready renderer has arrived and a
 * picture waits to be collected. Tests then set the shared slot's status or the fakes' fields,
 * call `redraw`, and read the recorded banners, renderer requests and log lines. The `starting`
 * file is a real one in a scratch folder.
 */
#include "ov_app/update/setup.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::update {
namespace {

using native::UpdateStatus;
using ov_platform::testing::CapturingLogger;
using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;

// A renderer that records what the window asked of it.
struct FakeRenderer : SetupRenderer {
  // Kept outside the renderer, because the model owns the renderer and destroys it on a rebuild,
  // while the tests still read what was recorded.
  struct Log {
    std::vector<Banner> banners;
    int cleared = 0;
    int atlas_loads = 0;
    std::pair<std::uint32_t, std::uint32_t> size{0, 0};
  };
  explicit FakeRenderer(Log& log) : log(log) {}
  bool ready() const override { return is_ready; }
  bool device_lost() const override { return lost; }
  std::uint32_t frame_counter() const override { return frames; }
  std::optional<std::chrono::steady_clock::time_point> start_instant() const override { return start; }
  bool atlas_loaded() const override { return atlas; }
  void resize(std::uint32_t width, std::uint32_t height) override { log.size = {width, height}; }
  // Counts as a frame, as `interface_frame` does, so the frame limit for a rebuild can be reached
  // by calling `redraw` alone.
  void clear_frame() override {
    ++frames;
    ++log.cleared;
  }
  // Sets the flag `atlas_loaded` returns, so the model sees the picture as loaded within the same
  // redraw and doesn't load it again on the next.
  void load_atlas_picture(const Picture&) override {
    atlas = true;
    ++log.atlas_loads;
  }
  void interface_frame(const Banner& banner) override {
    ++frames;
    log.banners.push_back(banner);
  }

  Log& log;
  bool is_ready = true;
  bool lost = false;
  bool atlas = false;
  std::uint32_t frames = 0;
  std::optional<std::chrono::steady_clock::time_point> start;
};

struct FakeHost : SetupHost {
  // Only records the request. No renderer comes back by itself; the test must hand one to
  // `renderer_arrived`.
  void create_renderer(std::uint32_t width, std::uint32_t height, std::uint64_t attempt) override {
    requests.push_back({width, height, attempt});
  }
  double scale_factor() const override { return scale; }
  void request_redraw() override { ++redraws; }
  // Hands each decode out once and leaves the list empty, so the model has to keep the picture
  // itself.
  std::vector<std::expected<Picture, std::string>> run_decode_jobs() override { return std::exchange(decodes, {}); }
  // Time stands still unless a test moves `clock`, so the wait of eight seconds takes no real
  // time.
  std::chrono::steady_clock::time_point now() const override { return clock; }

  struct Request {
    std::uint32_t width, height;
    std::uint64_t attempt;
  };
  std::vector<Request> requests;
  double scale = 1.0;
  int redraws = 0;
  std::vector<std::expected<Picture, std::string>> decodes;
  std::chrono::steady_clock::time_point clock{};
};

// Counts the update runs a retry would start, without starting any.
int g_runs = 0;
// Reports success without calling the function it is given. Whatever a retry changes in the slot
// was therefore done by `spawn_update_thread` itself, not by a run.
std::expected<void, std::error_code> count_run(std::string, std::move_only_function<void()>) {
  ++g_runs;
  return {};
}

// A window over the fakes, resumed at 1280 x 720 with a ready renderer and the decoded picture waiting.
class SetupModelTest : public ::testing::Test {
 protected:
  SetupModelTest()
      : slot_(std::make_shared<native::UpdateSlot>()),
        model_(host_, native::StartRequest{root_.path(), std::make_shared<native::UpdateSource>(), slot_, 5},
               count_run) {
    // The counter is global and outlives each fixture, so it starts again from 0 here.
    g_runs = 0;
    write_text(root_.path() / "starting", "5 1");
    // One pixel of four zero bytes is enough, since the fake renderer never looks at the pixels.
    host_.decodes.push_back(Picture{{0, 0, 0, 0}, 1, 1});
    model_.resumed(1280, 720);
    auto renderer = std::make_unique<FakeRenderer>(log_);
    // Taken before the move, so that tests can still change the fake. It is valid only while the
    // model keeps this renderer, not after a rebuild.
    renderer_ = renderer.get();
    EXPECT_EQ(model_.renderer_arrived(std::move(renderer)), Control::Continue);
  }

  void set(UpdateStatus::Kind kind, std::string message = "") {
    native::set_status(*slot_, kind == UpdateStatus::Kind::Failed ? UpdateStatus::failed(message) : UpdateStatus{kind, nullptr});
  }
  const Banner& last() const { return log_.banners.back(); }

  // The folder, the host and the slot are declared before the model, because members are built in
  // this order and the model's constructor arguments use all three.
  ScratchDir root_;
  FakeHost host_;
  std::shared_ptr<native::UpdateSlot> slot_;
  SetupModel model_;
  FakeRenderer::Log log_;
  FakeRenderer* renderer_ = nullptr;
};

TEST_F(SetupModelTest, ShowsEachStatusWithItsTextAndBar) {
  // With no total yet, the checking text is expected and the bar is shown although its fraction is
  // 0.
  slot_->bytes_total.store(0);
  set(UpdateStatus::Kind::Checking);
  EXPECT_EQ(model_.redraw(), Control::Continue);
  EXPECT_EQ(last().text, "Checking for the newest version\u2026");
  EXPECT_TRUE(last().show_bar);

  set(UpdateStatus::Kind::Downloading);
  // Done is set above the total on purpose: it is capped at 4'000'000, which gives "4 of 4 MB" and
  // a fraction of exactly 1.
  slot_->bytes_total.store(4'000'000);
  slot_->bytes_done.store(9'000'000);
  model_.redraw();
  EXPECT_EQ(last().text, "Downloading the game\u2026 4 of 4 MB");
  EXPECT_EQ(last().fraction, 1.0) << "more done than planned is a full bar, never more";

  set(UpdateStatus::Kind::Current);
  model_.redraw();
  EXPECT_EQ(last().text, "The game\u2019s files aren\u2019t published yet. Try again later.");
  EXPECT_FALSE(last().show_bar);
  model_.activated();
  EXPECT_EQ(g_runs, 0) << "only a failure can be retried";

  set(UpdateStatus::Kind::Failed, "Boom.");
  model_.redraw();
  EXPECT_EQ(last().text, "Boom. Click to try again.");
  EXPECT_FALSE(last().show_bar);
  EXPECT_FALSE(model_.started());
}

TEST_F(SetupModelTest, ARetryAfterAFailureStartsANewRunThatChecksAgain) {
  set(UpdateStatus::Kind::Failed, "Boom.");
  // A total left from the failed run. The checking text at the end can appear only if the retry
  // sets it back to 0.
  slot_->bytes_total.store(3'000'000);
  model_.redraw();
  model_.activated();
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(native::update_status(*slot_).kind, UpdateStatus::Kind::Checking);
  model_.redraw();
  EXPECT_EQ(last().text, "Checking for the newest version\u2026");
}

TEST_F(SetupModelTest, ReadyShowsStartingOnceThenCloses) {
  set(UpdateStatus::Kind::Ready);
  EXPECT_EQ(model_.redraw(), Control::Exit);
  EXPECT_EQ(last().text, "Starting\u2026");
  EXPECT_EQ(last().fraction, 1.0);
  EXPECT_TRUE(model_.started());
  // The exit comes from the same call that drew the banner, so one frame is all there is.
  EXPECT_EQ(log_.banners.size(), 1u);
}

TEST_F(SetupModelTest, RemovesStartingAfterTheFirstFrameWithThePicture) {
  EXPECT_TRUE(std::filesystem::exists(root_.path() / "starting"));
  model_.redraw();
  EXPECT_EQ(log_.atlas_loads, 1);
  EXPECT_TRUE(model_.starting_cleared());
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "starting"));
  // The marker is written again to show that a second frame with the picture leaves it alone.
  write_text(root_.path() / "starting", "5 1");
  model_.redraw();
  EXPECT_TRUE(std::filesystem::exists(root_.path() / "starting")) << "once per window";
}

TEST_F(SetupModelTest, APictureThatCannotBeDecodedLeavesStartingInPlace) {
  // Replaces the good picture the fixture queued, which nothing has collected yet. A second model
  // is then built on the same host, and its redraw is the first to take the decodes.
  host_.decodes = {std::unexpected(std::string("bad png"))};
  SetupModel model(host_, native::StartRequest{root_.path(), std::make_shared<native::UpdateSource>(), slot_, 5}, count_run);
  CapturingLogger logger;
  model.resumed(800, 600);
  FakeRenderer::Log log;
  model.renderer_arrived(std::make_unique<FakeRenderer>(log));
  model.redraw();
  EXPECT_EQ(logger.records().front(), "ERROR ov_app::update::setup: atlas: bad png");
  // The atlas never loads, so the frame is drawn without it and the marker's removal is not
  // reached.
  EXPECT_TRUE(std::filesystem::exists(root_.path() / "starting"));
}

TEST_F(SetupModelTest, ARendererNotReadyIsRebuiltOnceAfterEightSecondsAndSixtyFrames) {
  renderer_->is_ready = false;
  renderer_->start = host_.clock;
  // Each redraw sees the count before its own frame, 59 at the last, and the clock hasn't moved,
  // so all 60 draw cleared frames.
  for (int i = 0; i < 60; ++i) model_.redraw();
  EXPECT_EQ(log_.cleared, 60);
  // Exactly eight seconds is enough, as the limit is inclusive. Request 0 came from the fixture's
  // `resumed`, so the rebuild is request 1.
  host_.clock += std::chrono::seconds(8);
  model_.redraw();
  EXPECT_FALSE(model_.has_renderer());
  ASSERT_EQ(host_.requests.size(), 2u);
  EXPECT_EQ(host_.requests[1].attempt, 1u);

  FakeRenderer::Log second;
  auto lost = std::make_unique<FakeRenderer>(second);
  // A lost device asks for a rebuild at once, without the frame and time limits, so only the
  // attempt count holds it back here.
  lost->lost = true;
  model_.renderer_arrived(std::move(lost));
  model_.redraw();
  EXPECT_EQ(host_.requests.size(), 2u) << "rebuilt once only";
  EXPECT_TRUE(second.banners.empty());
}

TEST_F(SetupModelTest, ARendererErrorClosesTheWindow) {
  CapturingLogger logger;
  EXPECT_EQ(model_.renderer_arrived(std::unexpected(std::string("no adapter"))), Control::Exit);
  EXPECT_EQ(logger.records().front(), "ERROR ov_app::update::setup: renderer: no adapter");
  EXPECT_FALSE(model_.started());
}

TEST(InterfaceScale, GrowsSlowerThanTheWindowAndNeverShrinks) {
  EXPECT_EQ(interface_scale(1280, 720), 1.0);
  EXPECT_DOUBLE_EQ(interface_scale(2560, 1440), std::pow(2.0, 0.75));
  EXPECT_EQ(interface_scale(640, 360), 1.0);
  // A height that is not a number leaves the width alone to decide: 2560 / 1280 = 2.
  EXPECT_DOUBLE_EQ(interface_scale(2560, NAN), std::pow(2.0, 0.75));
}

}  // namespace
}  // namespace ov_app::update
