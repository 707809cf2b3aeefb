/*
 * Checks both halves of the window loop: how single SDL events are translated, and how a running
 * loop waits, wakes and ends. The first test feeds hand-built events to `classify` and needs no
 * display. The second runs a real `SdlEventLoop` with a `Recorder`, which steers the loop from
 * inside `on_event`: resume, a short timed wait, a long wait cut short by another thread's post,
 * then exit. The test reads the recorder's fields once `run` has returned, and finally posts to
 * the loop that has ended.
 */
#include "ov_app/shell/event_loop.hpp"
#include "ov_app/testing/fake_shell.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <thread>

namespace ov_app {
namespace {

TEST(EventLoopClassify, SdlEventsBecomeTheLoopsWindowEvents) {
  struct Case {
    const char* name;
    Uint32 type;
    Uint8 window_event;
    WindowEvent::Kind kind;
    // Its meaning follows the kind: for `Focused` true is focus gained, for `Occluded` true is
    // hidden or minimised; the other rows expect false.
    bool flag;
    InputKind input;
  };
  using K = WindowEvent::Kind;
  const Case cases[] = {
      {"quit (SIGINT, SIGTERM)", SDL_QUIT, 0, K::CloseRequested, false, InputKind::NotInput},
      {"close", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, K::CloseRequested, false, InputKind::NotInput},
      {"focus gained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, K::Focused, true, InputKind::NotInput},
      {"focus lost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, K::Focused, false, InputKind::NotInput},
      {"hidden", SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN, K::Occluded, true, InputKind::NotInput},
      {"minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, K::Occluded, true, InputKind::NotInput},
      {"shown", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, K::Occluded, false, InputKind::NotInput},
      {"restored", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, K::Occluded, false, InputKind::NotInput},
      {"moved", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED, K::Moved, false, InputKind::NotInput},
      {"display changed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_DISPLAY_CHANGED, K::ScaleFactorChanged, false,
       InputKind::NotInput},
      {"exposed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, K::Other, false, InputKind::NotInput},
      {"key down", SDL_KEYDOWN, 0, K::Input, false, InputKind::Key},
      {"key up", SDL_KEYUP, 0, K::Input, false, InputKind::Key},
      {"text", SDL_TEXTINPUT, 0, K::Input, false, InputKind::Text},
      {"composition", SDL_TEXTEDITING, 0, K::Input, false, InputKind::Text},
      {"motion", SDL_MOUSEMOTION, 0, K::Input, false, InputKind::CursorMoved},
      {"wheel", SDL_MOUSEWHEEL, 0, K::Input, false, InputKind::Wheel},
      {"button", SDL_MOUSEBUTTONDOWN, 0, K::Input, false, InputKind::Button},
      {"touch", SDL_FINGERDOWN, 0, K::Input, false, InputKind::Touch},
      {"pad added", SDL_CONTROLLERDEVICEADDED, 0, K::Other, false, InputKind::NotInput},
  };
  for (const Case& c : cases) {
    SDL_Event event{};
    event.type = c.type;
    // `SDL_Event` is a union, so the window field is written for window events alone; in a key or
    // mouse event the same bytes belong to other fields.
    if (c.type == SDL_WINDOWEVENT) event.window.event = c.window_event;
    const WindowEvent got = classify(event);
    EXPECT_EQ(got.kind, c.kind) << c.name;
    EXPECT_EQ(got.flag, c.flag) << c.name;
    EXPECT_EQ(got.input, c.input) << c.name;
  }
  // Resizing stands outside the table because it also carries a size, which the table has no
  // columns for.
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  resized.window.data1 = 800;  // no such window: the event's own size
  resized.window.data2 = 600;
  const WindowEvent got = classify(resized);
  EXPECT_EQ(got.kind, WindowEvent::Kind::Resized);
  EXPECT_EQ(got.width, 800u);
  EXPECT_EQ(got.height, 600u);
}

// Records what the real loop delivered; gives up (and says so) when a wait it relies on never ends.
class Recorder final : public LoopHandler {
 public:
  explicit Recorder(std::shared_ptr<LoopProxy> proxy) : proxy_(std::move(proxy)) {}
  ~Recorder() override {
    // Destroying a thread that is still joinable ends the process, so the poster is joined first;
    // it was never started if the timed wait did not end.
    if (poster_.joinable()) poster_.join();
  }

  void on_event(LoopEvent& event, ActiveLoop& loop) override {
    if (std::holds_alternative<Resumed>(event)) {
      ++resumes;
      // A timed wait first; its end comes as `ResumeTimeReached`.
      loop.wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
      return;
    }
    if (auto* started = std::get_if<NewEvents>(&event)) {
      // Wakes with another cause are passed over; otherwise one of them could be mistaken for the
      // end of the 20 ms wait.
      if (started->cause != StartCause::ResumeTimeReached) return;
      // The same cause arrives for both waits, and this flag tells them apart: the first time
      // starts the poster, a second time means 30 seconds passed without the post ending the loop.
      if (!timed_wait_ended) {
        timed_wait_ended = true;
        // Now a post from another thread must wake a long wait; the fallback ends the test if it does not.
        loop.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(30));
        // The thread holds its own share of the proxy. It starts after the long wait is set, and
        // just once, since assigning over a joinable thread would end the process.
        poster_ = std::thread([proxy = proxy_] { proxy->post(PacerWake{7}); });
        return;
      }
      fallback_reached = true;
      loop.exit();
      return;
    }
    if (auto* user = std::get_if<AppEvent>(&event)) {
      // Whichever app event comes ends the loop, but only a `PacerWake` changes the number, so 7
      // proves the posted value came through and 0 means something else did.
      if (auto* wake = std::get_if<PacerWake>(user)) woken_with = wake->generation;
      loop.exit();
    }
  }

  int resumes = 0;
  bool timed_wait_ended = false;
  bool fallback_reached = false;
  std::uint64_t woken_with = 0;

 private:
  std::shared_ptr<LoopProxy> proxy_;
  std::thread poster_;
};

TEST(EventLoop, ResumesOnceEndsTimedWaitsWakesForAnotherThreadsPostAndDropsPostsAfterItEnds) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (scripts/test starts one)";
  auto loop = SdlEventLoop::create();
  ASSERT_TRUE(loop.has_value()) << loop.error();
  std::shared_ptr<LoopProxy> proxy = (*loop)->proxy();
  {
    // The inner scope destroys the recorder, and so joins its thread, before the late post below.
    Recorder recorder(proxy);
    (*loop)->run(recorder);
    EXPECT_EQ(recorder.resumes, 1);
    EXPECT_TRUE(recorder.timed_wait_ended);
    EXPECT_FALSE(recorder.fallback_reached);
    EXPECT_EQ(recorder.woken_with, 7u);
  }
  // The loop has ended: a renderer posted now is freed at once.
  auto gpu = std::make_shared<ov_app::testing::fake_shell::FakeGpu>();
  // The test keeps its own share of `gpu`, so `dropped` can still be read after the renderer is
  // gone.
  proxy->post(RendererBuilt{std::unique_ptr<ShellRenderer>(std::make_unique<ov_app::testing::fake_shell::FakeRenderer>(gpu))});
  EXPECT_TRUE(gpu->dropped);
}

}  // namespace
}  // namespace ov_app
