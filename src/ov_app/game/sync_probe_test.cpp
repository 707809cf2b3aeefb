/*
 * Checks the probe on an invented clock, first the run alone and then inside a game state. The
 * plain tests build a run with start_probe and step it through probe_frame, by hand or with a loop
 * that spaces frames according to the preset being tried. The fixture goes through
 * probe_frame_start and probe_frame_end instead and watches the request flags, the knobs in the
 * play world, the log and the written settings. Expected numbers follow from the phase lengths: 31
 * frames for the refresh rate, then for each settled try one settling frame, eight warm-up frames
 * and 5 to 40 samples.
 */
#include "ov_app/game/sync_probe.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/graphics_sync.hpp"
#include "ov_app/frame/knobs.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ov_app::game {
namespace {

using quality::Preset;
using namespace std::chrono_literals;

// A fixed origin, so the 3 s and 15 s limits can be tested as exact offsets.
constexpr ProbeClock::time_point kStart = ProbeClock::time_point{} + 100s;

// The cast cuts off any fraction of a clock tick.
ProbeClock::duration ms(double value) {
  return std::chrono::duration_cast<ProbeClock::duration>(std::chrono::duration<double, std::milli>(value));
}

// Drives a probe on a test clock: refresh frames `refresh_ms` apart, then each try's frames `frame_ms(preset)`
// apart (or, with `gpu`, GPU times of that length, one new result a frame).
struct Drive {
  // In the order the steps handed them out, the start preset first.
  std::vector<Preset> tried;
  std::optional<quality::ProbeFinished> finished;
  std::size_t measured_frames = 0;  // frames seen in the measuring phase, over all tries
};
Drive drive(ProbeRun& run, double refresh_ms, const std::function<double(Preset)>& frame_ms, bool gpu = false) {
  Drive out;
  ProbeClock::time_point now = kStart;
  std::uint64_t gpu_results = 0;
  // The cap turns a probe that does not finish into a failed expectation instead of an endless
  // loop.
  for (int frame = 0; frame < 5000 && !out.finished; ++frame) {
    // Read before the step, which may move the search on to another preset; `at` throws if the
    // index leaves the ladder.
    const Preset trying = run.search.presets.at(run.search.cur);
    const double step = run.phase == ProbePhase::Refresh ? refresh_ms : frame_ms(trying);
    // With `gpu` the frames stay refresh_ms apart and the preset's cost shows only in gpu_ms, so a
    // test passes only if the GPU times are what is judged.
    now += ms(gpu ? refresh_ms : step);
    // Counted before the step: the frame that ends the warm-up is left out, and the first frame
    // counted is the one that gives the first interval sample.
    if (run.phase == ProbePhase::Measuring) ++out.measured_frames;
    ProbeFrame f{now, 0, gpu, gpu ? ++gpu_results : 0, gpu ? step : 0.0};
    ProbeStep answer = probe_frame(run, f);
    if (auto* preset = std::get_if<Preset>(&answer)) out.tried.push_back(*preset);
    if (auto* done = std::get_if<quality::ProbeFinished>(&answer)) out.finished = std::move(*done);
  }
  return out;
}

TEST(ProbeRefresh, SnapsTheFastTenthOfThirtyIntervalsToTheNearestUsualRate) {
  struct Case {
    double interval_ms;
    double hz;
  };
  // 3.125 ms is 320 Hz, halfway between 280 and 360.
  for (const Case c : {Case{6.9, 144.0}, Case{16.7, 60.0}, Case{20.0, 50.0}, Case{3.125, 280.0}}) {
    ProbeRun run = start_probe(Preset::High, false, false, kStart);
    ProbeClock::time_point now = kStart;
    ProbeStep answer;
    // The first frame has no interval, so the thirtieth sample comes with frame 31. The check at
    // the top of the loop looks at the previous frame's answer, which covers the first 30 frames;
    // the answer to the last one is examined after the loop.
    for (int k = 0; k < 31; ++k) {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(answer)) << c.interval_ms << " ms, frame " << k;
      answer = probe_frame(run, {now, 0, false, 0, 0.0});
      now += ms(c.interval_ms);
    }
    EXPECT_EQ(run.search.refresh_hz, c.hz) << c.interval_ms << " ms";
    ASSERT_TRUE(std::holds_alternative<Preset>(answer)) << "the start preset is tried";
    EXPECT_EQ(std::get<Preset>(answer), Preset::High);
    EXPECT_EQ(run.phase, ProbePhase::Settling);
  }
  EXPECT_EQ(snap_refresh(66.0), 60.0) << "halfway goes to the lower rate";
  EXPECT_EQ(snap_refresh(144.9), 144.0);
  // Rates beyond either end of the table take the end itself.
  EXPECT_EQ(snap_refresh(1000.0), 360.0);
  EXPECT_EQ(snap_refresh(1.0), 30.0);
}

TEST(ProbeBudget, CapsAtSixtyOrThirtyFramesWithFivePerCentAndTenMoreForTheKeptPreset) {
  ProbeRun run = start_probe(Preset::High, false, false, kStart);
  run.search.refresh_hz = 144.0;
  // A 144 Hz frame lasts about 6.9 ms, but the budget goes no lower than a 60 Hz frame plus 5 %:
  // 16.67 * 1.05 = 17.5.
  EXPECT_NEAR(try_limit_ms(run), 17.5, 1e-9);
  run.search.refresh_hz = 50.0;
  // The 50 Hz screen is slower than the cap, so its own frame counts: 20 * 1.05 = 21.
  EXPECT_NEAR(try_limit_ms(run), 21.0, 1e-9);
  ProbeRun low_end = start_probe(Preset::Low, true, false, kStart);
  low_end.search.refresh_hz = 144.0;
  // A low-end machine is held to 30 frames a second: 33.33 * 1.05 = 35.
  EXPECT_NEAR(try_limit_ms(low_end), 35.0, 1e-9);
  ProbeRun kept = start_probe(Preset::High, false, true, kStart);
  EXPECT_NEAR(try_limit_ms(kept), 17.5 * 1.1, 1e-9);
  // Rung 3 is no longer the start index 2, so the factor of 1.1 falls away.
  kept.search.cur = 3;
  EXPECT_NEAR(try_limit_ms(kept), 17.5, 1e-9) << "only the start preset has the allowance";
}

TEST(ProbeSearch, BothPathsFromHighEndWhereTheBinarySearchSays) {
  struct Case {
    const char* name;
    std::function<double(Preset)> frame_ms;
    std::vector<Preset> tried;
    Preset detected;
  };
  // The range starts as 0 to 3 with High at 2. A pass sets lo to 2 and tries (2 + 3) rounded up to
  // 3; whether Ultra then passes or fails, the range closes. A failure of High sets hi to 1 and
  // tries Medium, whose pass closes the range at 1. Two tries therefore settle each case.
  const Case cases[] = {
      {"high passes, ultra fails", [](Preset p) { return p == Preset::Ultra ? 30.0 : 10.0; },
       {Preset::High, Preset::Ultra}, Preset::High},
      {"high fails, medium passes", [](Preset p) { return p >= Preset::High ? 30.0 : 10.0; },
       {Preset::High, Preset::Medium}, Preset::Medium},
      {"everything passes", [](Preset) { return 5.0; }, {Preset::High, Preset::Ultra}, Preset::Ultra},
  };
  for (const Case& c : cases) {
    ProbeRun run = start_probe(Preset::High, false, false, kStart);
    const Drive d = drive(run, 16.7, c.frame_ms);
    ASSERT_TRUE(d.finished) << c.name;
    EXPECT_EQ(d.tried, c.tried) << c.name;
    EXPECT_EQ(d.finished->detected, c.detected) << c.name;
    ASSERT_EQ(d.finished->results.size(), c.tried.size()) << c.name;
    for (std::size_t k = 0; k < c.tried.size(); ++k) EXPECT_EQ(d.finished->results[k].preset, c.tried[k]) << c.name;
    EXPECT_EQ(d.finished->refresh_hz, 60.0);
    EXPECT_NEAR(d.finished->budget_ms, 17.5, 1e-9);
  }
}

TEST(ProbeSearch, FiveSlowSamplesDecideAtOnceOneFastSampleRunsToForty) {
  ProbeRun slow = start_probe(Preset::Low, false, false, kStart);
  // 40 ms lies beyond 1.5 * 17.5 = 26.25 ms, so five samples are enough; failing at rung 0 sets hi
  // to 0 and ends the probe after one try.
  const Drive all_slow = drive(slow, 16.7, [](Preset) { return 40.0; });
  ASSERT_TRUE(all_slow.finished);
  EXPECT_EQ(all_slow.finished->detected, Preset::Low) << "no try passed: the lowest";
  EXPECT_EQ(all_slow.measured_frames, 5u);

  ProbeRun mixed = start_probe(Preset::Low, false, false, kStart);
  int frame = 0;
  // The count runs over calls after the refresh phase: call 1 settles, calls 2 to 9 warm up, and
  // call 12 is the third sample. That one fast sample forces forty, yet the median stays at 40 ms
  // and the try still fails.
  const Drive one_fast = drive(mixed, 16.7, [&](Preset) { return ++frame == 12 ? 5.0 : 40.0; });
  ASSERT_TRUE(one_fast.finished);
  EXPECT_EQ(one_fast.measured_frames, 40u);
}

TEST(ProbeSearch, TheStartPresetKeepsItsTenPerCentOnlyWhenInForce) {
  const auto slightly_slow = [](Preset p) { return p == Preset::High ? 18.5 : 40.0; };
  ProbeRun kept = start_probe(Preset::High, false, true, kStart);
  // The allowance lifts the limit to 19.25 ms, so 18.5 ms passes; Ultra at 40 ms then fails and
  // High remains.
  EXPECT_EQ(drive(kept, 16.7, slightly_slow).finished->detected, Preset::High);
  ProbeRun fresh = start_probe(Preset::High, false, false, kStart);
  // Against the plain 17.5 ms High fails, then Medium fails at 40 ms, which leaves Low without a
  // try of its own.
  EXPECT_EQ(drive(fresh, 16.7, slightly_slow).finished->detected, Preset::Low);
}

TEST(ProbeStart, ALowEndMachineTriesOnlyLowAndMediumFromMedium) {
  // High lies outside the two-rung ladder, so the start falls back to rung 1 and the allowance is
  // refused even though the settings were applied before.
  const ProbeRun run = start_probe(Preset::High, true, true, kStart);
  EXPECT_EQ(run.search.presets, (std::vector<Preset>{Preset::Low, Preset::Medium}));
  EXPECT_EQ(run.start_index, 1u);
  EXPECT_FALSE(run.keep_current);
  EXPECT_TRUE(run.search.target30);
  const ProbeRun custom = start_probe(Preset::Custom, false, true, kStart);
  EXPECT_EQ(custom.start_index, 1u);
  EXPECT_FALSE(custom.keep_current);
}

TEST(ProbeLimit, AfterFifteenSecondsTheBestConfirmedPresetWins) {
  ProbeRun run = start_probe(Preset::High, false, false, kStart);
  // Exactly 15 s is still inside the limit; the next millisecond ends the probe in the middle of
  // the refresh phase, where lo is still rung 0.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(probe_frame(run, {kStart + 15s, 0, false, 0, 0.0})));
  ProbeStep late = probe_frame(run, {kStart + 15s + 1ms, 0, false, 0, 0.0});
  ASSERT_TRUE(std::holds_alternative<quality::ProbeFinished>(late));
  EXPECT_EQ(std::get<quality::ProbeFinished>(late).detected, Preset::Low);
  EXPECT_TRUE(std::get<quality::ProbeFinished>(late).results.empty());

  // Chunks that never settle hold a try for at most 3 s.
  ProbeRun settling = start_probe(Preset::High, false, false, kStart);
  // The phase is set by hand to skip the refresh measurement; phase_since must go with it, as the
  // 3 s are counted from there.
  settling.phase = ProbePhase::Settling;
  settling.phase_since = kStart;
  probe_frame(settling, {kStart + 3s, 5, false, 0, 0.0});
  EXPECT_EQ(settling.phase, ProbePhase::Settling);
  probe_frame(settling, {kStart + 3s + 1ms, 5, false, 0, 0.0});
  EXPECT_EQ(settling.phase, ProbePhase::Warming);
}

TEST(ProbeSummary, ListsEachTryInOrderAfterGpu) {
  ProbeRun run = start_probe(Preset::High, false, false, kStart);
  // Both times lie within 1.5 * 13.0 = 19.5 ms, so each try takes forty samples; 14.0 ms then
  // misses the budget. 9.25 is a tie at one decimal and is expected to print as 9.2.
  const Drive d = drive(run, 16.7, [](Preset p) { return p == Preset::Ultra ? 14.0 : 9.25; }, true);
  ASSERT_TRUE(d.finished);
  EXPECT_TRUE(d.finished->gpu_timed);
  const std::string line = probe_summary(*d.finished);
  EXPECT_TRUE(line.starts_with("graphics: High for a 60 Hz screen (budget 13.0 ms, GPU: High 9.2 ms, Ultra 14.0 ms) in "))
      << line;
  EXPECT_TRUE(line.ends_with(" s")) << line;
}

// On a slow machine (a software renderer at 360 ms a frame) the thirty frames of the refresh rate and the
// eight of the warm-up take 14.4 s: the limit comes before the first try has its five samples, and the line
// says that no preset was measured rather than ending its list on nothing.
TEST(ProbeSummary, AProbeWhoseTimeRanOutBeforeAnyTryWasDecidedSaysNoneWasMeasured) {
  ProbeRun run = start_probe(Preset::Low, false, false, kStart);
  // Frame 41, at 14.76 s, gives the first sample; frame 42, at 15.12 s, is past the limit, so the
  // verdict comes with one sample taken and no result stored.
  const Drive d = drive(run, 360.0, [](Preset) { return 360.0; });
  ASSERT_TRUE(d.finished);
  EXPECT_TRUE(d.finished->results.empty());
  EXPECT_GT(d.measured_frames, 0u) << "the try was being measured when the time ran out";
  EXPECT_EQ(d.finished->detected, Preset::Low);
  const std::string line = probe_summary(*d.finished);
  // 360 ms is about 2.8 Hz, which snaps to the table's lowest rate, 30.
  EXPECT_TRUE(line.starts_with("graphics: Low for a 30 Hz screen (budget 35.0 ms, frames: none measured) in 15."))
      << line;
}

// The probe in the game: a game state whose play world holds only what the knobs are published into, with no
// graphics file, on a discrete adapter (so the machine's preset is high).
class ProbeDriver : public ::testing::Test {
 protected:
  static constexpr std::string_view kAdapter = "Test GPU";
  void SetUp() override {
    // The probe leaves a world without this resource alone, so without it the tried knobs could
    // not be observed.
    game_.play_world.insert_resource(quality::kHighKnobs);
    game_.play_world.insert_resource(ov_world::far::FarConfig{});
    game_.play_world.insert_resource(ov_world::streaming::StreamConfig{});
    game_.graphics.loaded = true;
    game_.graphics.current.upscaler = ov_render::UpscalerKind::Ombrevel;
    game_.graphics.current.dynamic = false;
    game_.play.mode = play::AppMode::Play;
  }
  void meet_adapter() {
    // ASSERT macros return from the function they stand in, so this helper has to return void.
    ASSERT_TRUE(check_adapter(game_.graphics, kAdapter, ov_render::DeviceType::DiscreteGpu, false));
    game_.graphics.current.upscaler = ov_render::UpscalerKind::Ombrevel;  // as the player chose since
    game_.graphics.current.dynamic = false;
    ASSERT_TRUE(game_.graphics.probe_requested);
  }
  // Frames at the end of which the probe steps: refresh frames 16.7 ms apart, then each try's frames as
  // `frame_ms` says for the preset whose knobs the play world holds.
  void run(const std::function<double(Preset)>& frame_ms) {
    ProbeClock::time_point now = kStart;
    for (int frame = 0; frame < 2000 && game_.frame_sync.probe; ++frame) {
      // Taken anew on each pass: the verdict destroys the run, and the reference must not be used
      // after probe_frame_end.
      const ProbeRun& run = *game_.frame_sync.probe;
      // The preset is read back from the world through its view rings, so the timings follow the
      // knobs really applied. It tells just Ultra from the rest, which suits a probe that goes
      // from High to Ultra.
      const Preset shown = quality_knobs(game_.play_world).view_rings == 10 ? Preset::Ultra : Preset::High;
      now += ms(run.phase == ProbePhase::Refresh ? 16.7 : frame_ms(shown));
      probe_frame_end(game_, {now, 0, false, 0, 0.0});
      if (game_.frame_sync.probe && quality_knobs(game_.play_world).view_rings == 10) {
        sync_graphics(game_);  // the frame start's publishing leaves the tried knobs alone
        // Counted after the publishing, so a frame on which sync_graphics put the old knobs back
        // would not count.
        ultra_frames_ += quality_knobs(game_.play_world).view_rings == 10 ? 1 : 0;
      }
    }
  }

  GameState game_;
  int ultra_frames_ = 0;
};

TEST_F(ProbeDriver, StartsOnlyWhenTheViewIsReadyAndOverAMenuOnlyForThePlayer) {
  meet_adapter();
  // A refused start leaves the request pending, which the following calls rely on.
  probe_frame_start(game_, kAdapter, false, false, kStart);
  EXPECT_FALSE(game_.frame_sync.probe) << "the view is not ready";
  game_.play.mode = play::AppMode::Menu;
  probe_frame_start(game_, kAdapter, true, false, kStart);
  EXPECT_FALSE(game_.frame_sync.probe) << "an automatic request waits for the game";
  game_.graphics.probe_enabled = true;
  probe_frame_start(game_, kAdapter, true, false, kStart);
  ASSERT_TRUE(game_.frame_sync.probe) << "the player's request runs over the menu";
  EXPECT_TRUE(game_.graphics.probe) << "the settings show a running probe";
  EXPECT_FALSE(game_.graphics.probe_requested);
  // keep_current comes from graphics.applied, which is still false before a first verdict.
  EXPECT_FALSE(game_.frame_sync.probe->keep_current) << "the machine's defaults were not applied before";

  // Another adapter drops it without a verdict.
  probe_frame_start(game_, "Other GPU", true, false, kStart);
  // The dropped run had already used up its request, so this call starts no replacement although
  // the view is ready.
  EXPECT_FALSE(game_.frame_sync.probe);
  EXPECT_FALSE(game_.graphics.probe);
  EXPECT_FALSE(game_.graphics.probe_enabled);
  EXPECT_FALSE(game_.graphics.applied);

  // Nothing starts before an adapter has been met (graphics.txt not read yet).
  GameState fresh;
  // The request is set, the view is ready and no probe runs; the adapter that was never met is
  // what holds the start back.
  fresh.graphics.probe_requested = true;
  probe_frame_start(fresh, kAdapter, true, false, kStart);
  EXPECT_FALSE(fresh.frame_sync.probe);
}

// The overload under test takes a plain function pointer, which cannot carry captured state, so
// the counter lives outside and the test resets it first.
int clock_reads = 0;
ProbeClock::time_point counted_clock() {
  ++clock_reads;
  return kStart + 5s;
}

// The frame sync hands its clock rather than a reading: a frame that starts no probe reads no clock, the
// frame that starts one reads it once and the probe runs from that reading.
TEST_F(ProbeDriver, TheClockIsReadOnlyByTheFrameThatStartsAProbe) {
  clock_reads = 0;
  meet_adapter();
  probe_frame_start(game_, kAdapter, false, false, &counted_clock);
  game_.play.mode = play::AppMode::Menu;
  probe_frame_start(game_, kAdapter, true, false, &counted_clock);
  EXPECT_EQ(clock_reads, 0);
  ASSERT_FALSE(game_.frame_sync.probe);
  game_.play.mode = play::AppMode::Play;
  probe_frame_start(game_, kAdapter, true, false, &counted_clock);
  ASSERT_TRUE(game_.frame_sync.probe);
  EXPECT_EQ(clock_reads, 1);
  EXPECT_EQ(game_.frame_sync.probe->phase_since, kStart + 5s);
  probe_frame_start(game_, kAdapter, true, false, &counted_clock);
  EXPECT_EQ(clock_reads, 1) << "a running probe starts nothing";
}

TEST_F(ProbeDriver, TriesPutTheirKnobsInTheWorldAndTheVerdictBecomesTheWrittenSettings) {
  testing::RecordedLog log(ov_base::LogLevel::Info);
  meet_adapter();
  // Raised beforehand so that the verdict's clearing of it can be seen.
  game_.graphics.current.device_lost = true;
  probe_frame_start(game_, kAdapter, true, false, kStart);
  ASSERT_TRUE(game_.frame_sync.probe);
  EXPECT_EQ(log.count_containing("mark: probe start high at "), 1u);
  // High passes at 10 ms, ultra fails at 30 ms.
  run([](Preset p) { return p == Preset::Ultra ? 30.0 : 10.0; });
  ASSERT_FALSE(game_.frame_sync.probe);
  EXPECT_FALSE(game_.graphics.probe);
  EXPECT_EQ(log.count_containing("mark: probe ultra at "), 1u);
  EXPECT_EQ(log.count_containing("mark: probe done high at "), 1u);
  EXPECT_EQ(log.count_containing("ov_app::quality: graphics: High for a 60 Hz screen (budget 17.5 ms, frames: High 10.0 "
                                 "ms, Ultra 30.0 ms) in "),
            1u);
  EXPECT_GE(ultra_frames_, 5) << "the ultra knobs stayed in the world through its try";

  const GraphicsSettings& graphics = game_.graphics;
  EXPECT_EQ(graphics.current.preset, Preset::High);
  EXPECT_EQ(graphics.current.detected, Preset::High);
  // The name comes from the adapter stored when the probe started, not from the frame that ends
  // it.
  EXPECT_EQ(graphics.current.adapter, kAdapter);
  EXPECT_EQ(graphics.current.upscaler, ov_render::UpscalerKind::Ombrevel) << "the player's choices are kept";
  EXPECT_EQ(graphics.current.dynamic, false);
  EXPECT_FALSE(graphics.current.device_lost);
  EXPECT_TRUE(graphics.applied);
  EXPECT_FALSE(graphics.write_requested) << "graphics.txt was written";
  EXPECT_EQ(graphics.written, graphics.current);
  ASSERT_TRUE(graphics.probe_result);
  EXPECT_EQ(graphics.probe_result->results.size(), 2u);
  // The last try left Ultra's knobs in the world, so the verdict has to put High's back.
  EXPECT_TRUE(quality::same_knobs(quality_knobs(game_.play_world), quality::kHighKnobs));
  EXPECT_EQ(game_.play_world.resource<ov_world::streaming::StreamConfig>().rings, 8u);

  // The written settings are the file's copy now: meeting the same adapter again keeps them and withdraws an
  // automatic request.
  game_.graphics.adapter_seen.reset();
  game_.graphics.probe_requested = true;
  check_adapter(game_.graphics, kAdapter, ov_render::DeviceType::DiscreteGpu, false);
  EXPECT_FALSE(game_.graphics.probe_requested);
  EXPECT_EQ(game_.graphics.current.detected, Preset::High);
}

}  // namespace
}  // namespace ov_app::game
