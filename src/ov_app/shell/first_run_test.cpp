/*
 * Drives `FirstRunHandler` without a display or GPU, over a fake loop, proxy and renderers. Tests
 * send events by hand; a renderer build only queues its result in the proxy, and `deliver` hands
 * it to the handler, so each test chooses when the renderer arrives. Outcomes are read from the
 * fakes' counters and from the `starting` file in a temporary folder.
 */
#include "ov_app/shell/first_run.hpp"
#include "ov_app/testing/fake_shell.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace ov_app {
namespace {

namespace fs = std::filesystem;
using ov_app::testing::fake_shell::FakeGpu;
using ov_app::testing::fake_shell::FakeLoop;
using ov_app::testing::fake_shell::FakeProxy;
using ov_app::testing::fake_shell::FakeRenderer;

class FirstRunWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder; a
    // leftover with the same id is removed first.
    root_ = fs::temp_directory_path() / ("ov_app_first_run_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // handler is made.
    std::ofstream(root_ / "starting") << "7 1";
  }
  void TearDown() override { fs::remove_all(root_); }

  // A handler whose banner decode gives `banner` once (nothing more after), over fake renderers.
  std::unique_ptr<FirstRunHandler> handler(bool banner) {
    update::native::StartRequest request{root_, nullptr, std::make_shared<update::native::UpdateSlot>(), 7};
    // `given` lives in the lambda, which is why it is mutable: the first call may give the
    // picture, later calls an empty list.
    BannerDecodes decodes = [banner, given = false]() mutable {
      std::vector<std::expected<update::Picture, std::string>> out;
      // 2 by 2 pixels at 4 bytes each make the 16 bytes.
      if (banner && !given) out.emplace_back(update::Picture{std::vector<std::uint8_t>(16, 255), 2, 2});
      given = true;
      return out;
    };
    // It captures the fixture, so `fail_` is read when a renderer is requested, not when the
    // handler is made.
    RendererBuilder build = [this](ShellWindow&, std::uint32_t, std::uint32_t, std::uint64_t attempt, LoopProxy& to) {
      attempts_.push_back(attempt);
      if (fail_) {
        to.post(RendererBuilt{std::unexpected(std::string("surface: unavailable"))});
        return;
      }
      // The fixture keeps a share of each fake GPU, as the renderer itself moves into the handler.
      gpus_.push_back(std::make_shared<FakeGpu>());
      to.post(RendererBuilt{std::unique_ptr<ShellRenderer>(std::make_unique<FakeRenderer>(gpus_.back()))});
    };
    return std::make_unique<FirstRunHandler>(request, proxy_, decodes, build);
  }

  void send(FirstRunHandler& handler, LoopEvent event) { handler.on_event(event, loop_); }
  void deliver(FirstRunHandler& handler) {
    // Each event leaves the queue before it is handled, so one posted during handling is delivered
    // in the same call.
    while (!proxy_->queue.empty()) {
      AppEvent event = std::move(proxy_->queue.front());
      proxy_->queue.pop_front();
      send(handler, std::move(event));
    }
  }
  void redraw(FirstRunHandler& handler) { send(handler, WindowEvent{.kind = WindowEvent::Kind::RedrawRequested}); }

  fs::path root_;
  FakeLoop loop_;
  std::shared_ptr<FakeProxy> proxy_ = std::make_shared<FakeProxy>();
  std::vector<std::uint64_t> attempts_;
  std::vector<std::shared_ptr<FakeGpu>> gpus_;
  bool fail_ = false;
};

TEST_F(FirstRunWindow, ClearsUntilAFrameFinishesThenDrawsTheBannerAndClearsTheStartingMark) {
  auto window = handler(true);
  send(*window, Resumed{});
  // The second resume must add neither a window nor a renderer request.
  send(*window, Resumed{});
  EXPECT_EQ(loop_.windows, 1);
  EXPECT_EQ(attempts_, (std::vector<std::uint64_t>{0}));
  deliver(*window);
  ASSERT_EQ(gpus_.size(), 1u);
  EXPECT_EQ(gpus_[0]->width, 1280u);
  redraw(*window);
  EXPECT_EQ(gpus_[0]->clear_frames, 1);
  EXPECT_EQ(gpus_[0]->interface_frames, 0);
  EXPECT_TRUE(fs::exists(root_ / "starting"));
  // `ready()` turns true with this, so the next redraw draws the banner instead of clearing.
  gpus_[0]->completed = true;
  redraw(*window);
  EXPECT_EQ(gpus_[0]->interface_frames, 1);
  EXPECT_FALSE(fs::exists(root_ / "starting"));  // the banner was handed over
  EXPECT_FALSE(loop_.exited);
  EXPECT_FALSE(window->switch_versions());
}

// Interface frames are drawn even without a picture, but none is handed to the renderer, so
// `atlas_loaded()` stays false and the mark is kept.
TEST_F(FirstRunWindow, WithoutTheBannerTheStartingMarkStays) {
  auto window = handler(false);
  send(*window, Resumed{});
  deliver(*window);
  gpus_[0]->completed = true;
  redraw(*window);
  redraw(*window);
  EXPECT_EQ(gpus_[0]->interface_frames, 2);
  EXPECT_TRUE(fs::exists(root_ / "starting"));
}

TEST_F(FirstRunWindow, ARendererThatCannotBeBuiltEndsTheLoopAsAFailure) {
  // The builder then posts an error, which reaches the handler in `deliver`.
  fail_ = true;
  auto window = handler(true);
  send(*window, Resumed{});
  deliver(*window);
  EXPECT_TRUE(loop_.exited);
  EXPECT_TRUE(window->failed());
}

TEST_F(FirstRunWindow, ACloseRequestEndsTheLoop) {
  auto window = handler(true);
  send(*window, Resumed{});
  // The renderer's result is still queued here, so closing must work before one has arrived, and
  // must not count as a failure.
  send(*window, WindowEvent{.kind = WindowEvent::Kind::CloseRequested});
  EXPECT_TRUE(loop_.exited);
  EXPECT_FALSE(window->failed());
}

}  // namespace
}  // namespace ov_app
