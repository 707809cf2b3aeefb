/*
 * Runs the handlers of `App` over a `FakeShell`, which stands in for the window, the loop, the
 * renderer builder and the clock and records what the handlers ask of them. A new shell has
 * already been through the first resume, so a renderer is being built but `app.renderer` stays
 * null until `deliver` passes the queued events on. `redraw` moves the clock on and runs one
 * frame; many settings take hold only at the end of a frame, so tests often run one frame before
 * the one they check. Losses, stalls and finished frames are scripted by setting fields of the
 * fake renderer, found through `gpu(n)` by order of building.
 */
#include "ov_app/shell/app.hpp"
#include "ov_app/testing/fake_shell.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_app/shell/draw_frame.hpp"
#include "ov_world/settle.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace ov_app {
namespace {

using ov_app::testing::fake_shell::FakeShell;

// `attempts` holds the adapter number of each build asked for, so a lone 0 means one build on the
// first adapter. The second `Resumed` must add neither a window nor a build, even though the first
// renderer has not arrived yet.
TEST(AppResume, TheFirstResumeOpensTheWindowAndBuildsOnTheFirstAdapterAndASecondChangesNothing) {
  FakeShell shell;
  EXPECT_EQ(shell.loop.windows, 1);
  EXPECT_EQ(shell.attempts, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(shell.app.width, 1280u);
  EXPECT_EQ(shell.app.height, 720u);
  shell.send(Resumed{});
  EXPECT_EQ(shell.loop.windows, 1);
  EXPECT_EQ(shell.attempts.size(), 1u);
  EXPECT_EQ(shell.app.renderer, nullptr);  // not until the built renderer is delivered
  shell.deliver();
  ASSERT_NE(shell.app.renderer, nullptr);
  EXPECT_EQ(shell.gpu(0).width, 1280u);
  EXPECT_EQ(shell.gpu(0).height, 720u);
}

// Calls the builder directly, with the shell's own proxy, so the second renderer arrives by the
// same queue as the first. The handler must drop the renderer it replaces.
TEST(AppResume, ABuiltRendererReplacesTheOneInTheSlot) {
  FakeShell shell;
  shell.deliver();
  shell.app.build_renderer(*shell.app.window, 1280, 720, 0, *shell.proxy);
  shell.deliver();
  EXPECT_TRUE(shell.gpu(0).dropped);
  EXPECT_FALSE(shell.gpu(1).dropped);
}

TEST(AppResume, AFailedBuildEndsTheLoopWithFailureAndTheMessageBox) {
  FakeShell shell;
  // The queue still holds the renderer built for the first resume. Without the clear, `deliver`
  // would install that one before it came to the failure.
  shell.proxy->queue.clear();
  shell.fail_build = "no GPU adapter (WebGPU unavailable?): no adapter listed";
  shell.app.build_renderer(*shell.app.window, 1280, 720, 0, *shell.proxy);
  shell.deliver();
  EXPECT_TRUE(shell.loop.exited);
  EXPECT_TRUE(shell.app.exit_with_failure);
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0],
            "Ombrevel cannot draw: no GPU adapter (WebGPU unavailable?): no adapter listed.\n"
            "Update the graphics driver and start the game again.");
}

// Runs frames until the loop ends or `frames` have run, delivering each rebuild.
void run_frames(FakeShell& shell, int frames) {
  // Delivering after each redraw puts a renderer rebuilt in frame i in place before frame i + 1,
  // and passes on any other queued event. The check of `exited` lets a caller ask for more frames
  // than the loop lives.
  for (int i = 0; i < frames && !shell.loop.exited; ++i) {
    shell.redraw();
    shell.deliver();
  }
}

// The first loss builds on adapter 0 again, the second moves to adapter 1, and the third finds no
// adapter left to try. The attempts are therefore the first build plus two rebuilds: 0, 0, 1.
TEST(AppUpkeep, ThreeDeviceLossesRebuildOnAdapterZeroThenOneThenGiveUp) {
  FakeShell shell;
  shell.deliver();
  for (int loss = 0; loss < 3; ++loss) {
    // Each rebuild is a new fake, so `completed` has to be set again on the latest one: a loss is
    // looked at only once a frame has finished.
    shell.gpus.back()->completed = true;
    shell.gpus.back()->lost = "Unknown: device hung";
    run_frames(shell, 1);
  }
  EXPECT_EQ(shell.attempts, (std::vector<std::uint64_t>{0, 0, 1}));
  EXPECT_TRUE(shell.loop.exited);
  EXPECT_TRUE(shell.app.exit_with_failure);
  EXPECT_EQ(shell.app.renderer, nullptr);
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0], cannot_draw_text(kNoAdapterAfterLoss));
}

TEST(AppUpkeep, ALossBeforeAnyFinishedFrameIsNotLookedAt) {
  FakeShell shell;
  shell.deliver();
  shell.gpu(0).lost = "Unknown: device hung";
  run_frames(shell, 3);
  // The one attempt is the first build: the loss set before any finished frame led to no rebuild
  // in three frames.
  EXPECT_EQ(shell.attempts.size(), 1u);
  EXPECT_EQ(shell.gpu(0).clear_frames, 3);  // only cleared frames until one finishes
  EXPECT_EQ(shell.gpu(0).world_frames, 0);
}

// A stall is checked on both sides of the draw. On adapter 0 it shows after the draw and moves the
// build to adapter 1 in the same frame; on adapter 1 it is there before the draw, so nothing is
// drawn and the loop ends.
TEST(AppUpkeep, AStallAtAdapterZeroMovesToOneAndAStallThereEndsWithFailure) {
  FakeShell shell;
  shell.deliver();
  shell.gpu(0).stall_after_draw = true;
  run_frames(shell, 1);
  EXPECT_EQ(shell.attempts, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_FALSE(shell.loop.exited);
  EXPECT_TRUE(shell.gpu(0).dropped);
  shell.gpu(1).stalled = true;
  run_frames(shell, 1);
  EXPECT_EQ(shell.attempts, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(shell.gpu(1).world_frames + shell.gpu(1).clear_frames, 0);  // stalled before drawing: no draw
  EXPECT_TRUE(shell.loop.exited);
  EXPECT_TRUE(shell.app.exit_with_failure);
  ASSERT_EQ(shell.boxes.size(), 1u);
  // The reason differs from the one given after repeated device losses, so the message box tells
  // the two endings apart.
  EXPECT_EQ(shell.boxes[0], cannot_draw_text(kNoAdapterGetsFrames));
}

// Losses and stalls move through the same adapters. The second loss has already used up adapter 1,
// so a single stall there ends the run without a fourth build.
TEST(AppUpkeep, AStallAfterALossGivesUpAtOnceOnTheSecondAdapter) {
  FakeShell shell;
  shell.deliver();
  shell.gpu(0).completed = true;
  shell.gpu(0).lost = "Unknown: device hung";
  run_frames(shell, 1);  // first loss: adapter 0 again
  shell.gpu(1).completed = true;
  shell.gpu(1).lost = "Unknown: device hung";
  run_frames(shell, 1);  // second loss: adapter 1
  shell.gpu(2).stalled = true;
  run_frames(shell, 1);
  EXPECT_EQ(shell.attempts, (std::vector<std::uint64_t>{0, 0, 1}));
  EXPECT_TRUE(shell.app.exit_with_failure);
}

TEST(AppUpkeep, TheFirstGoodFrameRemovesTheStartingMarkOnce) {
  // The process id keeps test processes that run at the same time from sharing one directory.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("ov_app_start_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root / "starting") << "7 1";
  FakeShell shell;
  // Set after the first resume but before any frame, which is early enough because the mark is
  // removed by a frame.
  shell.app.install_root = root;
  shell.deliver();
  shell.gpu(0).stall_after_draw = true;
  // Even with a finished frame reported, the stall wins: the mark stays and `start_logged` stays
  // false.
  shell.gpu(0).completed = true;
  run_frames(shell, 1);  // a stalled frame is not a good start
  EXPECT_FALSE(shell.app.start_logged);
  EXPECT_TRUE(std::filesystem::exists(root / "starting"));
  run_frames(shell, 1);  // a cleared frame on the next adapter is
  EXPECT_TRUE(shell.app.start_logged);
  EXPECT_FALSE(std::filesystem::exists(root / "starting"));
  // Puts the mark back to show that `start_logged` stops later good frames from removing it a
  // second time.
  std::ofstream(root / "starting") << "7 1";
  run_frames(shell, 1);
  EXPECT_TRUE(std::filesystem::exists(root / "starting"));
  std::filesystem::remove_all(root);
}

TEST(AppFrame, TheFirstFrameWithALimitSetsItsDeadlineAndAnEarlyRedrawIsSkipped) {
  FakeShell shell;
  shell.deliver();
  shell.app.game.settings.fps_limit = 60.0;
  run_frames(shell, 1);  // the limit is taken at the end of the frame
  EXPECT_DOUBLE_EQ(shell.app.pacing.limit, 60.0);
  // A negative `next_deadline` means that none is set: this frame only took the limit over and was
  // not itself held to it.
  EXPECT_LT(shell.app.pacing.next_deadline, 0.0);
  run_frames(shell, 1);  // the first limited frame: deadline one period ahead, waited for
  const double deadline = shell.app.pacing.next_deadline;
  // The clock stands still between frames, so the time read here is the one the frame saw, and the
  // deadline lies 16.67 ms after it.
  EXPECT_DOUBLE_EQ(deadline, shell.app.ms_since_reference() + 1000.0 / 60.0);
  ASSERT_TRUE(shell.loop.until.has_value());
  const int drawn = shell.gpu(0).clear_frames;
  shell.redraw(1.0);  // far too early: skipped
  EXPECT_EQ(shell.gpu(0).clear_frames, drawn);
  // Now 1 + 15 = 16 ms after the limited frame, 0.67 ms short of its deadline, and still drawn: a
  // redraw that comes just short of the deadline counts as on time.
  shell.redraw(15.0);
  EXPECT_EQ(shell.gpu(0).clear_frames, drawn + 1);
}

// Checks the state a first frame starts from: no previous frame, a smoothed interval of 1/60 s and
// no limit. No renderer has been delivered, yet the frame still notes its time for the next one.
TEST(AppFrame, TheTimeStepIsZeroOnTheFirstFrame) {
  FakeShell shell;
  EXPECT_FALSE(shell.app.previous_frame.has_value());
  EXPECT_DOUBLE_EQ(shell.app.pacing.smoothed, 1000.0 / 60.0);
  EXPECT_EQ(shell.app.pacing.limit, 0.0);
  shell.redraw();
  EXPECT_EQ(shell.app.previous_frame, shell.clock);
}

TEST(AppWindow, HiddenCapsTheFramesAtTenAndShowingAgainAsksForARedraw) {
  FakeShell shell;
  shell.deliver();
  run_frames(shell, 1);
  shell.send(WindowEvent{.kind = WindowEvent::Kind::Occluded, .flag = true});
  EXPECT_TRUE(shell.app.game.hidden);
  run_frames(shell, 1);
  EXPECT_DOUBLE_EQ(shell.app.pacing.limit, 10.0);
  const int redraws = shell.loop.redraws;
  shell.send(WindowEvent{.kind = WindowEvent::Kind::Occluded, .flag = false});
  EXPECT_FALSE(shell.app.game.hidden);
  // Showing the window asks for a frame at once; under the cap of 10 the next one could be up to
  // 100 ms away.
  EXPECT_EQ(shell.loop.redraws, redraws + 1);
  // A zero-sized window counts as hidden too.
  shell.send(WindowEvent{.kind = WindowEvent::Kind::Resized, .width = 0, .height = 720});
  EXPECT_TRUE(shell.app.game.hidden);
  EXPECT_EQ(shell.gpu(0).width, 1280u);  // the renderer ignores a zero side
}

// A close request ends the loop from its own event, even before a renderer has arrived.
// `quit_requested` is only a flag that a frame reads, so that half needs a delivered renderer and
// one frame.
TEST(AppWindow, ACloseRequestOrAQuitRequestEndsTheLoopWithoutFailure) {
  FakeShell close;
  close.send(WindowEvent{.kind = WindowEvent::Kind::CloseRequested});
  EXPECT_TRUE(close.loop.exited);
  EXPECT_FALSE(close.app.exit_with_failure);
  FakeShell quit;
  quit.deliver();
  quit.app.game.quit_requested = true;
  run_frames(quit, 1);
  EXPECT_TRUE(quit.loop.exited);
  EXPECT_FALSE(quit.app.exit_with_failure);
}

TEST(AppWindow, InputForcesARedrawOnlyUnderABackgroundCap) {
  FakeShell shell;
  shell.deliver();
  run_frames(shell, 1);
  const int redraws = shell.loop.redraws;
  const WindowEvent key{.kind = WindowEvent::Kind::Input, .input = InputKind::Key};
  shell.send(key);  // focused or not, run state 0 has no cap
  EXPECT_EQ(shell.loop.redraws, redraws);
  shell.app.game.run_state = RunState::Play;
  shell.app.game.focused = false;  // a cap of 30
  // Plants a deadline far ahead. The key has to clear it as well as ask for a redraw, since a
  // redraw well before the deadline would be skipped.
  shell.app.pacing.next_deadline = 500.0;
  shell.send(key);
  EXPECT_EQ(shell.loop.redraws, redraws + 1);
  EXPECT_LT(shell.app.pacing.next_deadline, 0.0);
}

TEST(AppWindow, TheChosenModeIsAppliedOnceAndLeavingFullscreenFallsBackToWindowed) {
  using ov_platform::input::display::WindowMode;
  FakeShell shell;
  shell.deliver();
  shell.app.game.settings.window_mode = WindowMode::Borderless;
  // The first frame applies the mode; the second finds it already applied and must not send it to
  // the window again.
  run_frames(shell, 2);
  EXPECT_EQ(shell.loop.window->modes, (std::vector<WindowMode>{WindowMode::Borderless}));
  shell.loop.window->fullscreen = false;  // the desktop took it out of fullscreen
  run_frames(shell, 2);
  EXPECT_EQ(shell.app.game.settings.window_mode, WindowMode::Windowed);
  // The setting follows the window here, not the other way round, so `modes` still holds only the
  // Borderless call.
  EXPECT_EQ(shell.loop.window->modes.size(), 1u);  // not forced back
}

TEST(AppEvents, AStalePacerWakeIsIgnoredAndARedrawWaitsForAPendingWake) {
  FakeShell shell;
  shell.deliver();
  // Sets by hand what a paced frame 4 would leave: a wait for generation 5 with a fallback 2 s
  // ahead. While it is pending, neither a `Redraw` nor the wake of generation 4 may start a frame.
  shell.app.wake_deadline = shell.clock + std::chrono::seconds(2);
  shell.app.awaited_generation = 5;
  const int redraws = shell.loop.redraws;
  shell.send(AppEvent{Redraw{}});
  shell.send(AppEvent{PacerWake{4}});
  EXPECT_EQ(shell.loop.redraws, redraws);
  EXPECT_TRUE(shell.app.wake_deadline.has_value());
  shell.send(AppEvent{PacerWake{5}});
  EXPECT_FALSE(shell.app.wake_deadline.has_value());
  EXPECT_EQ(shell.loop.redraws, redraws + 1);  // no limit: the next frame at once
}

TEST(AppPacing, ADrawnFrameReportsItsPointsAndTheNextOneStartsAtThePacersWake) {
  using Marker = ov_vendor::latency::pacer::LatencyMarker;
  FakeShell shell;
  // The fake exists as soon as its build is asked for. `paces` must be set before `deliver`,
  // because the pacer is started when the renderer arrives.
  shell.gpu(0).paces = true;
  shell.deliver();
  ov_app::testing::fake_shell::FakeGpu& gpu = shell.gpu(0);
  EXPECT_EQ(gpu.pacer_starts, (std::vector<bool>{false}));  // the device's own mechanism
  const int redraws = shell.loop.redraws;
  shell.redraw();
  EXPECT_EQ(gpu.markers, (std::vector<std::pair<std::uint64_t, Marker>>{{1, Marker::SimulationStart},
                                                                        {1, Marker::InputSample},
                                                                        {1, Marker::SimulationEnd},
                                                                        {1, Marker::RenderSubmitStart}}));
  EXPECT_EQ(gpu.frames_done, (std::vector<std::uint64_t>{1}));
  // The loop waits for the wake of frame 2, at most 2 s; no frame is asked for meanwhile.
  EXPECT_EQ(shell.app.awaited_generation, 2u);
  ASSERT_TRUE(shell.app.wake_deadline.has_value());
  EXPECT_EQ(*shell.app.wake_deadline, shell.clock + std::chrono::seconds(2));
  EXPECT_EQ(shell.loop.until, shell.app.wake_deadline);
  EXPECT_EQ(shell.loop.redraws, redraws);
  // Queues the wake as an event; the handler sees it only in `deliver`, where it matches the
  // awaited generation 2 and ends the wait.
  gpu.wake(2);  // from the pacer's thread
  shell.deliver();
  EXPECT_FALSE(shell.app.wake_deadline.has_value());
  EXPECT_EQ(shell.loop.redraws, redraws + 1);
  shell.redraw();
  EXPECT_EQ(gpu.frames_done, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(gpu.markers.back(), (std::pair<std::uint64_t, Marker>{2, Marker::RenderSubmitStart}));
}

TEST(AppPacing, AFrameSkippedByTheLimitIsNotPaced) {
  FakeShell shell;
  shell.gpu(0).paces = true;
  shell.deliver();
  shell.app.game.settings.fps_limit = 10;
  for (std::uint64_t frame = 1; frame <= 2; ++frame) {  // the limit is in force from the second frame
    shell.redraw(1.0);
    // Answers the wait each paced frame leaves, frame n waiting for generation n + 1, so that no
    // wake is pending when the third redraw comes.
    shell.gpu(0).wake(frame + 1);
    shell.deliver();
  }
  shell.redraw(1.0);  // well before the limit's deadline
  EXPECT_EQ(shell.gpu(0).frames_done, (std::vector<std::uint64_t>{1, 2}));
  // Two drawn frames with four markers each. The third redraw comes 1 ms into a period of 100 ms,
  // so it reports no marker and starts no wait for a wake.
  EXPECT_EQ(shell.gpu(0).markers.size(), 8u);
  EXPECT_FALSE(shell.app.wake_deadline.has_value());
}

TEST(AppPacing, AWakeThatNeverComesHandsThePacingToTheProgramEachTime) {
  testing::RecordedLog log;
  FakeShell shell;
  shell.gpu(0).paces = true;
  shell.deliver();
  ov_app::testing::fake_shell::FakeGpu& gpu = shell.gpu(0);
  shell.redraw();
  // Before the deadline the loop keeps waiting.
  shell.clock += std::chrono::milliseconds(1999);
  shell.send(NewEvents{StartCause::ResumeTimeReached});
  EXPECT_TRUE(shell.app.wake_deadline.has_value());
  EXPECT_EQ(gpu.pacers_taken, 0);
  const int redraws = shell.loop.redraws;
  // Brings the wait to exactly 2000 ms: the deadline itself already counts as passed, while 1999
  // ms did not.
  shell.clock += std::chrono::milliseconds(1);
  shell.send(NewEvents{StartCause::ResumeTimeReached});
  EXPECT_FALSE(shell.app.wake_deadline.has_value());
  EXPECT_EQ(gpu.pacers_taken, 1);
  // False starts the device's own mechanism, true the program's own pacing, which takes over once
  // the old pacer has been taken from the renderer.
  EXPECT_EQ(gpu.pacer_starts, (std::vector<bool>{false, true}));
  EXPECT_EQ(shell.loop.redraws, redraws + 1);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "low latency: NVIDIA Reflex's wake never came: our own pacing for the rest of the session"}));
  // A late wake for the old frame changes nothing; the program's own pacer is replaced the same way.
  shell.send(AppEvent{PacerWake{2}});
  EXPECT_EQ(shell.loop.redraws, redraws + 1);
  shell.redraw();
  shell.clock += std::chrono::seconds(2);
  shell.send(NewEvents{StartCause::ResumeTimeReached});
  EXPECT_EQ(gpu.pacer_starts, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(log.count_containing("low latency: Ombrevel's wake never came"), 1u);
}

TEST(AppPacing, ARendererWithoutAPacerSchedulesItsOwnFrames) {
  FakeShell shell;
  shell.deliver();
  EXPECT_TRUE(shell.gpu(0).pacer_starts.empty());
  const int redraws = shell.loop.redraws;
  shell.redraw();
  EXPECT_FALSE(shell.app.wake_deadline.has_value());
  EXPECT_EQ(shell.loop.redraws, redraws + 1);
  EXPECT_TRUE(shell.gpu(0).markers.empty());
}

// A cap of 4 frames per second gives a period of 250 ms. It holds only in Menu mode, and a cap of
// 0 means none, so the other two cases ask for the next frame straight away.
TEST(AppPacing, TheMenuCapSpacesTheMenusFramesAndAKeyStillDrawsAtOnce) {
  struct Case {
    const char* name;
    double menu_cap;
    play::AppMode mode;
    bool waits;
  };
  const Case cases[] = {
      {"the menus under a cap of 4", 4.0, play::AppMode::Menu, true},
      {"the same cap in play", 4.0, play::AppMode::Play, false},
      {"the menus without a cap", 0.0, play::AppMode::Menu, false},
  };
  for (const Case& c : cases) {
    FakeShell shell;
    shell.deliver();
    shell.app.menu_cap = c.menu_cap;
    shell.app.game.play.mode = c.mode;
    shell.redraw();  // the frame that puts the limit in force
    const int redraws = shell.loop.redraws;
    shell.redraw();
    if (!c.waits) {
      EXPECT_EQ(shell.loop.redraws, redraws + 1) << c.name << ": the next frame at once";
      continue;
    }
    // The next frame waits for the cap's period, 250 ms, less half the smoothed 16 ms interval.
    EXPECT_EQ(shell.loop.redraws, redraws) << c.name;
    ASSERT_TRUE(shell.loop.until.has_value()) << c.name;
    EXPECT_EQ(*shell.loop.until, shell.clock + std::chrono::milliseconds(242)) << c.name;
    // A frame asked for early is skipped; after a key one is asked for at once, and drawn.
    const ov_app::testing::fake_shell::FakeGpu& gpu = shell.gpu(0);
    const int drawn = gpu.world_frames + gpu.clear_frames;
    shell.redraw(1.0);
    EXPECT_EQ(gpu.world_frames + gpu.clear_frames, drawn) << c.name;
    shell.send(WindowEvent{.kind = WindowEvent::Kind::Input, .input = InputKind::Key});
    EXPECT_EQ(shell.loop.redraws, redraws + 1) << c.name;
    // Only 2 ms after the last drawn frame, 248 ms short of the period. It is drawn because the
    // key cleared the deadline; the redraw before the key was skipped.
    shell.redraw(1.0);
    EXPECT_EQ(gpu.world_frames + gpu.clear_frames, drawn + 1) << c.name;
  }
}

// Only `ResumeTimeReached` ends the wait, even though the planted time has already come when the
// other cause arrives. Ending it also clears `until`, so the same wait is not served twice.
TEST(AppEvents, TheEndOfATimedWaitAsksForAFrame) {
  FakeShell shell;
  shell.loop.until = shell.clock;
  const int redraws = shell.loop.redraws;
  shell.send(NewEvents{StartCause::Other});
  EXPECT_EQ(shell.loop.redraws, redraws);
  shell.send(NewEvents{StartCause::ResumeTimeReached});
  EXPECT_EQ(shell.loop.redraws, redraws + 1);
  EXPECT_FALSE(shell.loop.until.has_value());
}

TEST(AppStatistics, EverySecondTheTitleShowsTheFrameStatistics) {
  FakeShell shell;
  shell.deliver();
  shell.gpu(0).completed = true;
  // 16 ms apart: the first good frame opens the window, the 64th (1008 ms later) closes it with 64 frames.
  run_frames(shell, 63);
  EXPECT_TRUE(shell.loop.window->titles.empty());
  run_frames(shell, 1);
  ASSERT_EQ(shell.loop.window->titles.size(), 1u);
  // 1008 ms over 64 frames gives 15.75 ms, although the frames are 16 ms apart: the first frame
  // counts but has no interval before it. The worst interval shows the full 16.0. The text after
  // "CPU update" is left unchecked.
  EXPECT_EQ(shell.loop.window->titles[0].rfind("Ombrevel: 15.75 ms/frame (63 fps), worst 16.0 ms | CPU update", 0), 0u)
      << shell.loop.window->titles[0];
}

TEST(AppStatistics, TheLineCountsTheRenderersChunksAndTheWorkTheFrameStillWaitsFor) {
  // The callback sets up the play world before the shell's first resume. The 3 pending pieces of
  // work come back in the title as "loading 3".
  FakeShell shell([](App& app) {
    app.game.play_world.insert_resource(ov_world::settle::Pending{});
    app.game.play_world.resource<ov_world::settle::Pending>().add(3);
  });
  shell.deliver();
  shell.gpu(0).completed = true;
  shell.gpu(0).chunks = 12;
  run_frames(shell, 64);
  ASSERT_EQ(shell.loop.window->titles.size(), 1u);
  const std::string& title = shell.loop.window->titles[0];
  EXPECT_TRUE(title.ends_with(" | 12 chunks, loading 3")) << title;
}

// Every five seconds the log's line names the graphics settings in force, not the settings' start values.
TEST(AppStatistics, EveryFiveSecondsTheLogNamesTheGraphicsSettingsInForce) {
  FakeShell shell;
  shell.deliver();
  shell.gpu(0).completed = true;
  GraphicsSettings& graphics = shell.app.game.graphics;
  graphics.current.preset = quality::Preset::Low;
  graphics.current.upscaler = ov_render::UpscalerKind::Xess;
  graphics.current.framegen = quality::Framegen::Ombrevel3x;
  graphics.framegen_possible = true;
  graphics.refresh_hz = 144.0f;  // too slow for 3x: 2x in effect
  testing::RecordedLog log(ov_base::LogLevel::Info);
  // 16 ms apart, the one-second windows close every 63 frames: the fifth, 5040 ms after the first good frame,
  // closes the five-second window with it, at frame 316.
  run_frames(shell, 315);
  // Frame 315 comes 314 × 16 = 5024 ms after the first, already past five seconds, but the line
  // waits for a one-second window to close, which happens on frame 316.
  EXPECT_EQ(log.count_containing(" upscaler, frame generation "), 0u);
  run_frames(shell, 1);
  EXPECT_EQ(log.count_containing(" | Low preset, xess upscaler, frame generation ombrevel2x, 0x0 to 0x0"), 1u)
      << (log.lines().empty() ? std::string() : log.lines().back());
}

// The second call finds the renderer already gone and must cope with that; the later reason is the
// one kept for the end of the frame.
TEST(AppNoRenderer, EnteringTwiceKeepsTheSecondReason) {
  FakeShell shell;
  shell.deliver();
  no_renderer(shell.app, "first");
  no_renderer(shell.app, "second");
  EXPECT_EQ(shell.app.renderer, nullptr);
  EXPECT_EQ(shell.app.no_renderer_reason, "second");
}

}  // namespace
}  // namespace ov_app
