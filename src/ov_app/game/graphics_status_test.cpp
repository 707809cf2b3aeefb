/*
 * Checks the path from a renderer to the settings screen a stage at a time: plain `RendererReport`
 * values go through `framegen_mismatch` and `mirror_status`, reports are read from offscreen
 * renderers, and whole frames are run by a synced game. A report is mirrored into
 * `GraphicsStatus`, which `graphics_view` then copies into the screen's record. Several tests
 * carry one status or one report through many calls, because the present baseline, the scale's
 * text and the kept vendor texts depend on the call before. The vendor add-ons are swapped through
 * the renderer's chain, and a latency hook is lent by pointer, so both are put back before their
 * owners go. The last tests draw the loading banner, first into a quad list and then into a frame
 * whose pixels are read back.
 */
#include "ov_app/game/graphics_status.hpp"

#include "ov_app/game/sync_banner.hpp"
#include "ov_app/shell/renderer.hpp"
#include "ov_app/testing/sync_frame_game.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_render/testing/fake_vendor.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_vendor/services.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::game {
namespace {

// As a pending byte 254 says that no request waits, while 255 is the mode byte for off, so a
// pending 255 is itself a request.
constexpr std::uint8_t kNone = 254, kOff = 255;

// A pending request is judged against the effective mode alone; the requested mode counts only
// when nothing is pending.
TEST(FramegenMismatch, AModeAskedForThatIsNotTheOneRunning) {
  struct Case {
    const char* name;
    std::uint8_t pending;
    bool runs;
    std::uint8_t requested, effective;
    bool mismatch;
  };
  // Third row: 3 was requested and 0 runs, with nothing pending, so the marker is set. Sixth row:
  // requested and effective agree at 0, yet the pending 2 differs from the running 0 and sets it
  // too. Off matches only the absence of a running state.
  const Case cases[] = {
      {"nothing asked, nothing runs", kNone, false, kOff, kOff, false},
      {"own 2x runs as asked", kNone, true, 0, 0, false},
      {"a vendor mode runs as the own 2x", kNone, true, 3, 0, true},
      {"a mode pending, none runs", 1, false, kOff, kOff, true},
      {"pending the mode running", 0, true, 0, 0, false},
      {"pending another mode", 2, true, 0, 0, true},
      {"off pending while a state runs", kOff, true, 0, 0, true},
      {"off pending, nothing runs", kOff, false, kOff, kOff, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(framegen_mismatch(c.pending, c.runs, c.requested, c.effective), c.mismatch) << c.name;
  }
}

TEST(MirrorStatus, OffersModesByTheScreenAndTheVendorAndCountsTheWorkersPresents) {
  struct Case {
    const char* name;
    std::optional<float> hz;
    bool dlss_frames;
    std::uint32_t most;
    bool dynamic;
    std::array<bool, 9> offered;
  };
  // Slots 0 and 1 are open in each row. Slot 2 opens between 170 and 171 Hz and slot 3 is open at
  // 228 Hz. A DLSS limit of 4 opens slots 4 to 6, a limit of 6 opens slot 7 as well, and slot 8
  // follows the dynamic bit. The DLSS rows use 60 Hz, which leaves slots 2 and 3 shut. In the last
  // row the missing frame-generation bit overrides both the multiplier and the dynamic bit.
  const Case cases[] = {
      {"no refresh rate", std::nullopt, false, 0, false, {true, true, false, false, false, false, false, false, false}},
      {"170 Hz", 170.0f, false, 0, false, {true, true, false, false, false, false, false, false, false}},
      {"171 Hz", 171.0f, false, 0, false, {true, true, true, false, false, false, false, false, false}},
      {"228 Hz", 228.0f, false, 0, false, {true, true, true, true, false, false, false, false, false}},
      {"DLSS up to 4", 60.0f, true, 4, true, {true, true, false, false, true, true, true, false, true}},
      {"DLSS up to 6", 60.0f, true, 6, false, {true, true, false, false, true, true, true, true, false}},
      {"a multiplier without DLSS frames", 60.0f, false, 6, true, {true, true, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    // A fresh status for each row keeps the slots opened by one row from hiding a fault in the
    // next.
    GraphicsStatus status;
    RendererReport report;
    report.dlss_framegen = c.dlss_frames;
    report.dlss_max_multiplier = c.most;
    report.dlss_dynamic = c.dynamic;
    mirror_status(status, report, c.hz);
    EXPECT_EQ(status.framegen, c.offered) << c.name;
  }

  // A running state: its presents and their baseline; it counts as running from the ninth present, at the
  // worker's real rate; nothing of it stays once no state runs.
  GraphicsStatus status;
  RendererReport report;
  report.state_runs = true;
  // Own mode byte 1 gives one frame shown per real frame, since each present is counted.
  report.requested = report.effective = 1;
  report.pending = kNone;
  // Eight presents are one short of running, so the status must hold the counter while it still
  // gives neither the running flag nor a rate.
  report.presents = 8;
  report.smoothed_interval_ms = 20.0;
  mirror_status(status, report, 60.0f);
  EXPECT_FALSE(status.framegen_runs);
  EXPECT_FALSE(status.framegen_rate);
  EXPECT_EQ(status.presents, 8u);
  // The first mirror that meets a running state takes the present counter as the baseline, so both
  // read 8 here and part at the next present.
  EXPECT_EQ(status.baseline, 8u);
  EXPECT_EQ(status.shown_per_real, 1u);
  report.presents = 9;
  mirror_status(status, report, 60.0f);
  EXPECT_TRUE(status.framegen_runs);
  ASSERT_TRUE(status.framegen_rate);
  // The rate comes from the smoothed interval: 1000 ms / 20 ms = 50 real frames per second.
  EXPECT_FLOAT_EQ(*status.framegen_rate, 50.0f);
  EXPECT_EQ(status.baseline, 8u) << "the play flow moves the baseline on, not the mirror";
  // Only the effective byte changes while the requested one stays 1, so the 4 expected below shows
  // that the frame count follows the mode that runs.
  report.effective = 5;  // DLSS 4x
  mirror_status(status, report, 60.0f);
  EXPECT_EQ(status.shown_per_real, 4u);
  // The report still carries 9 presents and mode 5, so the status has to be cleared by
  // `state_runs` alone and not by the figures falling to zero.
  report.state_runs = false;
  mirror_status(status, report, 60.0f);
  EXPECT_FALSE(status.presents);
  EXPECT_FALSE(status.baseline);
  EXPECT_EQ(status.shown_per_real, 0u);
  EXPECT_FALSE(status.framegen_runs);
}

// A reason needs both a missing feature and a card it is meant for. The DLSS texts go to NVIDIA
// cards only, while the XeSS text goes to Intel and NVIDIA cards alike.
TEST(MirrorStatus, GivesTheVendorsReasonsOnlyForTheirOwnCards) {
  struct Case {
    const char* name;
    std::uint32_t vendor;
    bool thread, dlss, xess;
    bool dlss_reason, xess_reason, framegen_reason;
  };
  // The second row shows that a running vendor thread silences the DLSS reason but not the other
  // two. In the third row DLSS itself is there, yet frame generation is still missing and keeps
  // its own reason.
  const Case cases[] = {
      {"NVIDIA without the add-ons", kNvidia, false, false, false, true, true, true},
      {"NVIDIA with the vendor thread running", kNvidia, true, false, false, false, true, true},
      {"NVIDIA with DLSS", kNvidia, false, true, false, false, true, true},
      {"Intel", kIntel, false, false, false, false, true, false},
      {"Intel with XeSS", kIntel, false, false, true, false, false, false},
      {"another card", 0x10005, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    GraphicsStatus status;
    RendererReport report;
    report.gpu_vendor = c.vendor;
    report.vendor_thread = c.thread;
    report.dlss = c.dlss;
    report.xess = c.xess;
    // The texts are filled in for each row, even where the feature is present, so an absent reason
    // in the status can only come from the mirror's rules and not from an empty report.
    report.dlss_reason = report.dlss_framegen_reason = "no DLSS";
    report.xess_reason = "no XeSS";
    mirror_status(status, report, std::nullopt);
    EXPECT_EQ(status.dlss_reason.has_value(), c.dlss_reason) << c.name;
    EXPECT_EQ(status.xess_reason.has_value(), c.xess_reason) << c.name;
    EXPECT_EQ(status.dlss_framegen_reason.has_value(), c.framegen_reason) << c.name;
    // Slot 0 is open without any vendor, slots 1 and 2 both follow the one DLSS bit, and slot 3
    // follows XeSS.
    EXPECT_EQ(status.upscalers, (std::array<bool, 4>{true, c.dlss, c.dlss, c.xess})) << c.name;
  }
}

TEST(MirrorStatus, RewritesTheDynamicScaleTextOnlyWhenItsPercentChanges) {
  GraphicsStatus status;
  RendererReport report;
  // The percent is rounded to the nearest whole number: 84.44 gives 84, while 84.5 goes up to 85.
  const struct {
    float scale;
    const char* text;
  } steps[] = {{1.0f, "now at 100 %"}, {0.8444f, "now at 84 %"}, {0.845f, "now at 85 %"}, {0.5f, "now at 50 %"}};
  // The one status runs through the steps, so each text has to replace the one before it.
  for (const auto& step : steps) {
    report.dynamic_scale = step.scale;
    mirror_status(status, report, std::nullopt);
    EXPECT_EQ(status.dynamic_text, step.text) << step.scale;
  }
  // The same percent keeps the text's storage as it is.
  const char* kept = status.dynamic_text.data();
  // 50.04 % still rounds to 50, so no new text is due.
  report.dynamic_scale = 0.5004f;
  mirror_status(status, report, std::nullopt);
  EXPECT_EQ(status.dynamic_text.data(), kept);
  // NaN has no whole percent to round to, so the mirror must leave the last good text standing.
  report.dynamic_scale = std::numeric_limits<float>::quiet_NaN();
  mirror_status(status, report, std::nullopt);
  EXPECT_EQ(status.dynamic_text, "now at 50 %");
}

// The program's renderer, built on the vendor add-ons: every vendor feature is unavailable with the text its
// refusal left, and on the vendors' own cards the settings are shown those texts.
TEST(GraphicsStatusOfTheProgram, EveryVendorFeatureReadsUnavailableWithItsText) {
  // The vendor construction is handed over when the renderer is made, so the availability read
  // below is the add-ons' own answer and not that of a fake.
  auto made = ov_render::renderer_new_offscreen(64, 64, ov_vendor::construction());
  ASSERT_TRUE(made.has_value()) << made.error();
  RendererReport report = renderer_report(**made);
  EXPECT_FALSE(report.dlss);
  EXPECT_FALSE(report.xess);
  EXPECT_FALSE(report.dlss_framegen);
  EXPECT_FALSE(report.vendor_thread);
  // Both DLSS features start through Streamline, so one failed start gives them the same text. The
  // apostrophe is U+2019, and a plain one would not compare equal.
  const char* const kNoStreamline = "Streamline didn\u2019t start: sl.interposer.dll not found";
  EXPECT_EQ(report.dlss_reason, kNoStreamline);
  EXPECT_EQ(report.dlss_framegen_reason, kNoStreamline);
  EXPECT_EQ(report.xess_reason, "XeSS: libxess.dll not found");
  // An offscreen renderer has no pacer; one whose pacer is in shows its line.
  EXPECT_EQ(report.latency_text, std::nullopt);
  {
    // The pacer's line is asked for with a default `Device`, so this part needs a shared record
    // and a context but no latency support from the GPU.
    auto shared = std::make_shared<ov_vendor::latency::pacer::PacerShared>();
    shared->context = std::make_shared<ov_vendor::latency::hooks::LatencyContext>();
    // The renderer is given the address of this local hook, so the pointer has to be cleared
    // before the block ends; a later report would otherwise read a destroyed object.
    PacerLatencyHook hook;
    hook.pacer = std::make_shared<ov_vendor::latency::pacer::LatencyPacer>(shared, ov_gpu::Device{});
    (*made)->latency_hook = &hook;
    EXPECT_EQ(renderer_report(**made).latency_text, "Low latency: Ombrevel's own pacing");
    (*made)->latency_hook = nullptr;
  }

  // The vendor id is set by hand, since the reasons are shown by card and the machine running the
  // test may have another one.
  report.gpu_vendor = kNvidia;
  GraphicsStatus status;
  mirror_status(status, report, std::nullopt);
  EXPECT_EQ(status.upscalers, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(status.dlss_reason, kNoStreamline);
  EXPECT_EQ(status.dlss_framegen_reason, kNoStreamline);
  EXPECT_EQ(status.xess_reason, "XeSS: libxess.dll not found");
  // With no refresh rate and no DLSS frame generation, only the two slots that depend on neither
  // stay open.
  EXPECT_EQ(status.framegen, (std::array<bool, 9>{true, true, false, false, false, false, false, false, false}));
}

// A report kept from frame to frame reads what changed since the last frame as a fresh report does: the
// vendors' bits and texts, the pacer's line, the world and the scale, and loses what went away.
TEST(GraphicsStatusOfTheProgram, AKeptReportReadsEachChangeAsAFreshOne) {
  auto made = ov_render::renderer_new_offscreen(64, 64, ov_vendor::construction());
  ASSERT_TRUE(made.has_value()) << made.error();
  ov_render::Renderer& renderer = **made;
  // The fake is declared after the renderer and so destroyed before it, which is why the chain
  // must not point to it when the test ends.
  ov_render::testing::FakeVendor fake;
  renderer.chain.vendor_upscalers = &fake;
  // The fields are compared one by one, so a field added to the report takes part only once it is
  // named here.
  const auto same = [](const RendererReport& a, const RendererReport& b) {
    return a.dlss == b.dlss && a.xess == b.xess && a.dlss_framegen == b.dlss_framegen &&
           a.dlss_reason == b.dlss_reason && a.xess_reason == b.xess_reason &&
           a.dlss_framegen_reason == b.dlss_framegen_reason && a.vendor_thread == b.vendor_thread &&
           a.upscaler_error == b.upscaler_error && a.gpu_vendor == b.gpu_vendor && a.pending == b.pending &&
           a.state_runs == b.state_runs && a.requested == b.requested && a.effective == b.effective &&
           a.presents == b.presents && a.latency_text == b.latency_text && a.world_ready == b.world_ready &&
           a.dynamic_scale == b.dynamic_scale;
  };
  RendererReport kept;
  // Frame generation gives no text of its own here, so the report has to fall back on the super
  // resolution's text.
  fake.set_availability({.bits = 0, .dlss_reason = "DLSS wants a newer driver than this one", .xess_reason = "no XeSS here",
                         .starting = false, .framegen_reason = ""});
  read_renderer_report(renderer, kept);
  EXPECT_TRUE(same(kept, renderer_report(renderer)));
  EXPECT_EQ(kept.dlss_framegen_reason, "DLSS wants a newer driver than this one") << "the super resolution's reason";

  // The second answer turns two features on and empties their texts, so the kept report must drop
  // the sentences of the first answer. Frame generation now has a text of its own, which must win
  // over the fallback.
  fake.set_availability({.bits = ov_render::vendor::kDlssSuperResolution | ov_render::vendor::kXess,
                         .dlss_reason = "", .xess_reason = "", .starting = false,
                         .framegen_reason = "frame generation wants a 40-series card"});
  // The scale and the pacer change together with the vendors' answer, so one read has to pick up
  // all three.
  renderer.dynamic_scale = 0.75f;
  auto shared = std::make_shared<ov_vendor::latency::pacer::PacerShared>();
  shared->context = std::make_shared<ov_vendor::latency::hooks::LatencyContext>();
  PacerLatencyHook hook;
  hook.pacer = std::make_shared<ov_vendor::latency::pacer::LatencyPacer>(shared, ov_gpu::Device{});
  renderer.latency_hook = &hook;
  read_renderer_report(renderer, kept);
  EXPECT_TRUE(same(kept, renderer_report(renderer)));
  EXPECT_TRUE(kept.dlss);
  EXPECT_TRUE(kept.xess);
  // An empty text must overwrite the old one; skipping empty texts would leave the driver's
  // message beside a working DLSS.
  EXPECT_EQ(kept.dlss_reason, "");
  EXPECT_EQ(kept.dlss_framegen_reason, "frame generation wants a 40-series card");
  EXPECT_EQ(kept.latency_text, "Low latency: Ombrevel's own pacing");
  EXPECT_EQ(kept.dynamic_scale, 0.75f);

  // With the hook gone there is nothing to copy a line from, so the kept report has to reset its
  // optional text instead of leaving the last line in it.
  renderer.latency_hook = nullptr;
  read_renderer_report(renderer, kept);
  EXPECT_TRUE(same(kept, renderer_report(renderer)));
  EXPECT_EQ(kept.latency_text, std::nullopt) << "the pacer went";
  // Puts back an upscaler object that outlives the renderer, as `fake` goes first at the end of
  // the scope.
  renderer.chain.vendor_upscalers = &ov_render::vendor::stand_in_upscalers();
}

// A kept report takes the vendors' texts again only for a new answer: one given by the same vendor, or by
// another vendor put in its place (one made later, or the stand-in), each read as a fresh report reads it.
TEST(GraphicsStatusOfTheProgram, AKeptReportReadsTheAnswerOfAVendorPutInPlace) {
  auto made = ov_render::renderer_new_offscreen(64, 64, ov_vendor::construction());
  ASSERT_TRUE(made.has_value()) << made.error();
  ov_render::Renderer& renderer = **made;
  ov_render::testing::FakeVendor first;
  // The empty frame-generation text makes the report repeat "no DLSS", which is what the steps
  // below expect for `first`.
  first.set_availability(
      {.bits = 0, .dlss_reason = "no DLSS", .xess_reason = "no XeSS", .starting = false, .framegen_reason = ""});
  // The second vendor differs from the first in its bit and in each text, so a stale field shows
  // whichever one it is.
  ov_render::testing::FakeVendor second;
  second.set_availability({.bits = ov_render::vendor::kXess,
                           .dlss_reason = "DLSS wants a driver",
                           .xess_reason = "",
                           .starting = false,
                           .framegen_reason = "no frames"});
  struct Step {
    ov_render::vendor::VendorUpscalers* vendor;
    bool xess;
    std::string_view dlss_reason, xess_reason, framegen_reason;
  };
  const std::string_view linux_reason = ov_render::vendor::kNotOnLinux;
  RendererReport kept;
  for (const Step& step : std::initializer_list<Step>{
           {&first, false, "no DLSS", "no XeSS", "no DLSS"},
           {&first, false, "no DLSS", "no XeSS", "no DLSS"},
           {&second, true, "DLSS wants a driver", "", "no frames"},
           {&ov_render::vendor::stand_in_upscalers(), false, linux_reason, linux_reason, linux_reason},
           {&first, false, "no DLSS", "no XeSS", "no DLSS"},
       }) {
    renderer.chain.vendor_upscalers = step.vendor;
    read_renderer_report(renderer, kept);
    EXPECT_EQ(kept.xess, step.xess) << step.dlss_reason;
    EXPECT_EQ(kept.dlss_reason, step.dlss_reason);
    EXPECT_EQ(kept.xess_reason, step.xess_reason) << step.dlss_reason;
    EXPECT_EQ(kept.dlss_framegen_reason, step.framegen_reason) << step.dlss_reason;
  }
  // The pointer in the chain stays the same here and only the answer changes, so comparing vendors
  // alone would miss it.
  first.set_availability({.bits = ov_render::vendor::kDlssSuperResolution,
                          .dlss_reason = "",
                          .xess_reason = "gone",
                          .starting = false,
                          .framegen_reason = ""});
  read_renderer_report(renderer, kept);
  EXPECT_TRUE(kept.dlss) << "the same vendor's new answer";
  EXPECT_EQ(kept.xess_reason, "gone");
  // Both fakes are destroyed before the renderer, so the chain is pointed away from them first.
  renderer.chain.vendor_upscalers = &ov_render::vendor::stand_in_upscalers();
}

// The settings pages pick the Display tab's preset and the processor's warning by the adapter's kind.
TEST(GraphicsView, GivesTheKindOfTheAdapterMetAndWhetherItIsTheProcessor) {
  struct Case {
    std::optional<ov_render::DeviceType> kind;
    bool on_processor;
  };
  // Only the `Cpu` kind sets the processor's warning. An empty kind, as before an adapter was met,
  // must not set it and must stay empty in the view.
  for (const Case& c : std::initializer_list<Case>{{std::nullopt, false},
                                                   {ov_render::DeviceType::DiscreteGpu, false},
                                                   {ov_render::DeviceType::IntegratedGpu, false},
                                                   {ov_render::DeviceType::Other, false},
                                                   {ov_render::DeviceType::Cpu, true}}) {
    GraphicsSettings graphics;
    graphics.adapter_kind = c.kind;
    const ui::screens::settings::GraphicsState view = graphics_view(graphics);
    EXPECT_EQ(view.adapter_kind, c.kind);
    // The -1 in the message stands for an empty kind, which must not be dereferenced.
    EXPECT_EQ(view.on_processor, c.on_processor) << (c.kind ? static_cast<int>(*c.kind) : -1);
  }
}

TEST(GraphicsView, GivesTheLastProbesFiguresInTheOrderMeasured) {
  GraphicsSettings graphics;
  EXPECT_EQ(graphics_view(graphics).last_measuring, std::nullopt) << "no probe has finished";

  using quality::Preset;
  // The results are sorted neither by preset nor by time, so a view that sorted them would fail.
  // Each time lies above the 7.29 ms budget, which shows that the chosen preset is copied from
  // `detected` and not worked out again from the figures.
  graphics.probe_result = quality::ProbeFinished{
      .results = {{Preset::High, 21.5}, {Preset::Low, 9.25}, {Preset::Medium, 14.0}},
      .refresh_hz = 144.0,
      .budget_ms = 7.291666666666667,
      .seconds = 6.5,
      .gpu_timed = false,
      .detected = Preset::Medium,
  };
  const std::optional<ui::screens::settings::MeasureResult> m = graphics_view(graphics).last_measuring;
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->measured, (std::vector<std::pair<Preset, double>>{
                             {Preset::High, 21.5}, {Preset::Low, 9.25}, {Preset::Medium, 14.0}}));
  EXPECT_EQ(m->refresh_hz, 144.0);
  EXPECT_EQ(m->aim_ms, 7.291666666666667);
  EXPECT_EQ(m->seconds, 6.5);
  EXPECT_FALSE(m->fixed_aim) << "frame intervals are judged by the refresh rate";
  EXPECT_EQ(m->chosen, Preset::Medium);

  // Only this flag changes, so the fixed aim depends on how the frames were timed and not on the
  // budget or the results.
  graphics.probe_result->gpu_timed = true;
  EXPECT_TRUE(graphics_view(graphics).last_measuring->fixed_aim) << "GPU frame times have a fixed aim";
}

class GraphicsStatusFrame : public testing::SyncFrameGame {};

// Through the frame sync on this platform: no vendor feature is offered, the stand-in's reasons are not shown
// for a card of neither vendor, the scale's text is there, and the settings screen is shown all of it.
TEST_F(GraphicsStatusFrame, TheFrameMirrorsTheRendererAndTheSettingsScreenShowsIt) {
  set_state(false, false, false);
  frame();
  frame();  // the world passes were installed by the first frame's frame call
  // This is a reference into the game, so the checks further down read the values as they are by
  // then, including the marker set by hand.
  const GraphicsStatus& status = game_.graphics.status;
  EXPECT_EQ(status.upscalers, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_FALSE(status.vendor_thread);
  EXPECT_FALSE(status.framegen_mismatch);
  // The expected text is made from the renderer's own scale with the same rounding, so the test
  // does not rely on a certain scale being in force.
  EXPECT_EQ(status.dynamic_text, fmt::format("now at {} %", std::lround(100.0f * renderer_->dynamic_scale)));
  EXPECT_TRUE(status.world_ready);
  const RendererReport report = renderer_report(*renderer_);
  // The status may be silent about the reasons, but the report still has to carry them; whether to
  // show them is decided in the mirror.
  EXPECT_EQ(report.dlss_reason, "not available on Linux");
  EXPECT_EQ(report.xess_reason, "not available on Linux");

  // These are set after the last frame on purpose of order: another frame would run the mirror
  // again and overwrite the marker.
  game_.graphics.current.framegen = quality::Framegen::Dlss2x;
  game_.graphics.status.framegen_mismatch = true;
  game_.graphics.refresh_hz = 144.0f;
  const ui::screens::settings::GraphicsState view = graphics_view(game_.graphics);
  EXPECT_EQ(view.dynamic_status, status.dynamic_text);
  EXPECT_EQ(view.upscaler_available, status.upscalers);
  EXPECT_EQ(view.framegen_available, status.framegen);
  // DLSS 2x is number 4 for the screen, the same as its slot among the offered modes.
  EXPECT_EQ(view.framegen, 4);
  EXPECT_TRUE(view.framegen_failed) << "a vendor mode that runs as the own 2x";
  EXPECT_EQ(view.refresh_hz, 144.0f);
  EXPECT_EQ(view.preset, static_cast<std::uint8_t>(game_.graphics.current.preset));
}

class LoadingBanner : public testing::SyncFrameGame {};

TEST_F(LoadingBanner, ShowsWhileAGameLoadsWithItsStageAndBar) {
  struct Case {
    const char* name;
    play::AppMode mode;
    bool shown;
    bool drawn;
    bool staged = false;
  };
  // The banner needs three things at once: the loading mode, its shown flag and no staged view.
  // Each row that draws nothing breaks exactly one of them.
  const Case cases[] = {
      {"loading, shown", play::AppMode::Loading, true, true},
      {"loading, the view already down", play::AppMode::Loading, false, false},
      {"in the menus", play::AppMode::Menu, true, false},
      {"in play", play::AppMode::Play, true, false},
      {"loading under a staged view", play::AppMode::Loading, true, false, true},
  };
  for (const Case& c : cases) {
    game_.play.mode = c.mode;
    game_.loading.flags.loading_shown = c.shown;
    game_.staged = c.staged ? std::optional<StagedView>(StagedView{.subject = 3, .hud = true}) : std::nullopt;
    // The list is new for each row, so any quad in it was added by this call; a refused draw must
    // leave it empty.
    ov_render::overlay::QuadList list;
    EXPECT_EQ(draw_loading_banner(game_, {64, 48}, list), c.drawn) << c.name;
    EXPECT_EQ(!list.quads.empty(), c.drawn) << c.name;
  }
  // The last row left a staged view in the game, which would keep the banners below from being
  // drawn.
  game_.staged.reset();

  // The backdrop covers the whole target whatever the window's pixel ratio and size; the tracked stages add
  // their bar (its frame and its fill).
  game_.play.mode = play::AppMode::Loading;
  game_.loading.flags.loading_shown = true;
  game_.loading.text = "Raising the land";
  // The second screen has two target pixels for each window unit, and the last has a window of
  // zero size, as a scale worked out from the window must still fill the 640 by 360 target.
  const struct {
    std::array<float, 2> window;
    std::pair<std::uint32_t, std::uint32_t> target;
  } screens[] = {{{2560, 1440}, {2560, 1440}}, {{2560, 1440}, {5120, 2880}}, {{1280, 720}, {1280, 720}}, {{0, 0}, {640, 360}}};
  for (const auto& s : screens) {
    game_.logical_size = s.window;
    ov_render::overlay::QuadList plain, with_bar;
    // The stage number is the only switch for the bar: 0 draws none, and 1 adds it, here half
    // full.
    game_.loading.hud_loading = 0;
    ASSERT_TRUE(draw_loading_banner(game_, s.target, plain));
    game_.loading.hud_loading = 1;
    game_.loading.hud_progress = 0.5f;
    ASSERT_TRUE(draw_loading_banner(game_, s.target, with_bar));
    // The backdrop is expected as the first quad, so anything put into the list ahead of it would
    // be measured in its place.
    const auto& back = plain.quads.front().rect;
    EXPECT_FLOAT_EQ(back[0], 0.0f);
    EXPECT_FLOAT_EQ(back[1], 0.0f);
    EXPECT_NEAR(back[2], static_cast<float>(s.target.first), 1e-2f) << s.target.first;
    EXPECT_NEAR(back[3], static_cast<float>(s.target.second), 1e-2f) << s.target.first;
    EXPECT_EQ(with_bar.quads.size(), plain.quads.size() + 2) << s.target.first;
  }
}

// Drawn by the frame sync into the frame: the corners of the picture shown are the banner's dark backdrop.
TEST_F(LoadingBanner, CoversTheFrameShown) {
  set_state(false, true, false);
  // The mode is set after `set_state`, so that the frame below is run as one of a loading game.
  game_.play.mode = play::AppMode::Loading;
  game_.play.hud.caption.set("Loading\u2026");
  frame();
  const std::vector<std::uint8_t> rgb = ov_render::shots::read_output_rgb(*renderer_);
  ASSERT_EQ(rgb.size(), 64u * 48u * 3u);
  // A pixel's index is row * 64 + column, so the corners of the 64 by 48 picture are 0, 63, 47 *
  // 64 = 3008 and 3071. Each takes three bytes in the read-back.
  for (const std::size_t pixel : {std::size_t{0}, std::size_t{63}, std::size_t{47 * 64}, std::size_t{47 * 64 + 63}}) {
    EXPECT_LE(rgb[pixel * 3 + 0], 8) << pixel;
    EXPECT_LE(rgb[pixel * 3 + 1], 9) << pixel;
    EXPECT_LE(rgb[pixel * 3 + 2], 13) << pixel;
  }
  // Checked after the frame and the read-back, so errors counted during either one fail the test.
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::game
