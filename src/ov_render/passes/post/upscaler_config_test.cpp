/*
 * Runs the configuration code against a fake vendor that has a thread of its own, and checks the
 * state, the returned outcome and the fake's counts. Each test builds an `UpscalerRig`, calls
 * `configure_with`, and then `settle`, which waits for the thread and polls its answers as a frame
 * would. The waits are what make the counts dependable: a count read before the thread is idle
 * could miss work still queued. Status texts are compared whole, since they are part of what
 * `configure` promises.
 */
#include "ov_render/passes/post/upscaler_config.hpp"

#include "ov_base/log.hpp"
#include "ov_render/testing/fake_vendor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace ov_render::upscaler {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Derives the render size from the scale, so that a test cannot pair a scale with sizes that do
// not fit it.
Request config_request(UpscalerKind kind, float scale, PixelSize display = {1600, 900}, float floor = 1.0f) {
  const auto side = [&](std::uint32_t d) {
    // Full scale returns the side untouched, so the render and display sizes are exactly equal.
    if (scale == 1.0f) return d;
    // Rounds to the nearest pixel and never goes below 1: 900 × 0.25 gives 225.
    return std::max(1u, static_cast<std::uint32_t>(std::lround(static_cast<double>(d) * scale)));
  };
  Request r;
  r.chosen = kind;
  r.render_scale = scale;
  r.dynamic_floor = floor;
  r.render = {side(display.first), side(display.second)};
  r.display = display;
  return r;
}

// The two reasons are both strings and go by position, DLSS first and XeSS second; swapped ones
// would still compile.
vendor::Availability offered(std::uint8_t bits, std::string dlss_reason = {}, std::string xess_reason = {},
                             bool starting = false) {
  return vendor::Availability{bits, std::move(dlss_reason), std::move(xess_reason), starting, {}};
}

// Has to name the same kind and sizes as the `configure` call before it, because a failure is
// recorded under this value and compared with the next request.
Configured configured(const Request& r) { return {r.chosen, r.render, r.display}; }

// Collects warnings as "target message" lines. The lock is there because a logger may be called
// from the vendor thread as well as from the test.
class WarningLog final : public ov_base::Logger {
 public:
  bool enabled(ov_base::LogLevel, std::string_view) const override { return true; }
  void log(ov_base::LogLevel level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mutex_);
    if (level == ov_base::LogLevel::Warn) lines_.push_back(std::string(target) + " " + std::string(message));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while further lines arrive.
    return lines_;
  }

 private:
  mutable std::mutex mutex_;  // guards lines_
  std::vector<std::string> lines_;
};

// The fake vendor and the renderer's side of it, with the warnings logged meanwhile.
class UpscalerRig {
 public:
  // `log_` is declared before `before_`, so it is already constructed when the initialiser of
  // `before_` installs it as the logger. Changing the order of the members would install a logger
  // that does not exist yet.
  UpscalerRig() : before_(ov_base::set_logger(&log_)), level_(ov_base::max_log_level()) {
    ov_base::set_max_log_level(ov_base::LogLevelFilter::Warn);
    fake.set_availability(offered(vendor::kDlssSuperResolution | vendor::kXess));
  }
  ~UpscalerRig() {
    // The previous logger goes back in before the members are destroyed. `fake` is destroyed after
    // `log_`, so anything logged during its teardown must not reach `log_`.
    ov_base::set_logger(before_);
    ov_base::set_max_log_level(level_);
  }
  // With the default `keep` of false the outcome always carries a configuration for the own
  // upscaler, which most tests want to look at.
  Outcome configure_with(const Request& r, bool keep = false, bool present = true) {
    return configure(state, fake, r, maker, keep, present);
  }
  // Waits for the vendor thread, then takes its answers as the frame does.
  PollOutcome settle(const Request& r) {
    // Without this wait the answer might not be there yet, and `poll` would find nothing on some
    // runs.
    fake.wait_idle();
    return poll(state, fake, configured(r));
  }
  std::vector<std::string> warnings() const { return log_.lines(); }

  testing::FakeVendor fake;  // outlives the state, whose instance it made
  VendorState state;
  std::vector<PixelSize> outputs;  // the display sizes "vendor output" was made for
  // Only notes the size and leaves `state.output` empty, so the releases counted in these tests
  // are those of instances. The lambda holds `this`, so a rig must stay where it was constructed.
  OutputMaker maker = [this](VendorState&, PixelSize display) { outputs.push_back(display); };

 private:
  WarningLog log_;
  ov_base::Logger* before_;
  ov_base::LogLevelFilter level_;
};

// Goes through the branches of `configure` one by one, with a new rig for each case so that no
// status or request carries over.
TEST(UpscalerConfig, EachSituationGivesItsStatusAndItsUpscaler) {
  struct Case {
    const char* name;
    UpscalerKind kind;
    float scale;
    vendor::Availability availability;
    std::optional<std::string> status;
    bool temporal_enabled;
    // Creation requests that reach the vendor thread. Only the last row expects one, as the other
    // rows end in `release_vendor`, which has nothing to send on a new state.
    int creations;
  };
  const vendor::Availability both = offered(vendor::kDlssSuperResolution | vendor::kXess);
  const Case cases[] = {
      {"own chosen", UpscalerKind::Ombrevel, 0.5f, both, std::nullopt, true, 0},
      {"own over full scale: nothing upscales", UpscalerKind::Ombrevel, 1.5f, both, std::nullopt, false, 0},
      {"a vendor over full scale", UpscalerKind::Dlss4, 1.25f, both, "Not used over a render scale of 100 %", false,
       0},
      {"unavailable with a reason", UpscalerKind::Dlss4_5, 0.5f, offered(vendor::kXess, "driver old"),
       "driver old", true, 0},
      {"unavailable without one", UpscalerKind::Xess, 0.5f, offered(vendor::kDlssSuperResolution),
       "Not on this graphics card", true, 0},
      {"still starting: no text", UpscalerKind::Dlss4, 0.5f, offered(0, "later", {}, true),
       std::nullopt, true, 0},
      {"available: created, ours runs meanwhile", UpscalerKind::Xess, 0.5f, both, std::nullopt, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpscalerRig rig;
    rig.fake.set_availability(c.availability);
    const Outcome out = rig.configure_with(config_request(c.kind, c.scale));
    rig.fake.wait_idle();
    EXPECT_EQ(rig.state.status, c.status);
    ASSERT_TRUE(out.temporal.has_value());
    // In the last row a creation is under way, yet the own upscaler is enabled, because
    // `state.instance` stays empty until a poll.
    EXPECT_EQ(out.temporal->enabled, c.temporal_enabled);
    EXPECT_EQ(rig.fake.counts().creations, c.creations);
    EXPECT_EQ(rig.fake.thread_started(), c.creations > 0) << "no thread until something is sent";
  }
}

// One state serves all three kinds, so the status must be right each time and not just on a new
// state.
TEST(UpscalerConfig, TheStandInReportsEveryVendorUnavailableAndOursRuns) {
  VendorState state;
  for (UpscalerKind kind : {UpscalerKind::Dlss4, UpscalerKind::Dlss4_5, UpscalerKind::Xess}) {
    // The empty `OutputMaker` is never reached, since no kind is available here.
    const Outcome out = configure(state, vendor::stand_in_upscalers(), config_request(kind, 0.5f), {}, false, true);
    EXPECT_EQ(state.status, "not available on Linux");
    ASSERT_TRUE(out.temporal.has_value());
    EXPECT_TRUE(out.temporal->enabled);
    EXPECT_FALSE(state.instance);
  }
  EXPECT_EQ(vendor::stand_in_upscalers().availability().bits, 0);
  EXPECT_FALSE(vendor::stand_in_upscalers().has_context());
}

TEST(UpscalerConfig, AnArrivingInstanceDisablesOursAndItsFirstEvaluationDropsHistory) {
  UpscalerRig rig;
  const Request r = config_request(UpscalerKind::Dlss4, 0.5f);
  rig.configure_with(r);
  // The output is made during the configuration, before any instance exists, and at the display
  // size rather than the render size of 800 × 450.
  EXPECT_THAT(rig.outputs, ElementsAre(PixelSize{1600, 900}));
  const PollOutcome arrived = rig.settle(r);
  EXPECT_TRUE(arrived.disable_temporal);
  ASSERT_TRUE(rig.state.instance);
  // The flag is set on arrival and is used up by the first evaluation below.
  EXPECT_TRUE(rig.state.first_frame);
  EXPECT_EQ(rig.state.instance->kind(), vendor::kDlss4Index);

  ASSERT_TRUE(evaluate(rig.state, rig.fake, configured(r), {}).has_value());
  EXPECT_EQ(rig.fake.counts().last_reset, true);
  EXPECT_FALSE(rig.state.first_frame);
  // The same call again: with the flag cleared and no reset asked for by the frame, the history is
  // kept.
  ASSERT_TRUE(evaluate(rig.state, rig.fake, configured(r), {}).has_value());
  EXPECT_EQ(rig.fake.counts().last_reset, false);
  evaluate(rig.state, rig.fake, configured(r), {.reset = true});
  EXPECT_EQ(rig.fake.counts().last_reset, true) << "the frame's own reset passes through";

  // With the instance running ours stays off on the next configuration.
  const Outcome again = rig.configure_with(r, true, false);
  ASSERT_TRUE(again.temporal.has_value());
  // Keeping was asked for, but a running instance means disabled, and a disabled configuration is
  // always handed out.
  EXPECT_FALSE(again.temporal->enabled);
}

// Follows one output through an update and then through a new instance; only a change of the
// display size may have it made again.
TEST(UpscalerConfig, TheSameKindAndSizesUpdateInPlaceAndKeepTheOutput) {
  UpscalerRig rig;
  const Request r = config_request(UpscalerKind::Dlss4_5, 0.5f);
  rig.configure_with(r);
  rig.settle(r);
  // The instance has arrived and both its kind and sizes match, so this call takes the update path
  // instead of asking for a creation.
  rig.configure_with(r);
  rig.fake.wait_idle();
  testing::FakeCounts counts = rig.fake.counts();
  EXPECT_EQ(counts.creations, 1) << "no second creation job";
  EXPECT_EQ(counts.updates, 1);
  EXPECT_EQ(rig.outputs.size(), 1u) << "the output is kept for the same display size";

  // Another render size under the same display: a new instance, the old one released on the vendor thread,
  // and still the same output.
  const Request smaller = config_request(UpscalerKind::Dlss4_5, 0.25f);
  rig.configure_with(smaller);
  rig.settle(smaller);
  counts = rig.fake.counts();
  EXPECT_EQ(counts.creations, 2);
  // The old instance is sent back during the configuration, ahead of the new creation request, so
  // it is gone before its successor is polled.
  EXPECT_EQ(counts.released, 1);
  // The numbers keep counting over the life of the state; the update in between used none.
  EXPECT_EQ(counts.requests, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(rig.outputs.size(), 1u);
  EXPECT_EQ(rig.state.instance->sizes().first, (PixelSize{400, 225}));
}

// Two creations are under way at once. The second configuration sets the awaited number to 2, so
// the answer to 1 comes back stale and its instance must never become the current one.
TEST(UpscalerConfig, ALateAnswerToASupersededRequestGoesBackForRelease) {
  UpscalerRig rig;
  const Request first = config_request(UpscalerKind::Xess, 0.5f);
  const Request second = config_request(UpscalerKind::Xess, 0.5f, {1280, 720});
  rig.configure_with(first);
  rig.configure_with(second);  // before the first answer was polled
  rig.settle(second);
  // A second wait is needed because the poll inside `settle` is what sends the stale instance
  // back; its release is queued only after the first wait.
  rig.fake.wait_idle();
  const testing::FakeCounts counts = rig.fake.counts();
  EXPECT_EQ(counts.creations, 2);
  EXPECT_EQ(counts.released, 1);
  // Of the two instances made, the one for 1280 × 720 is left.
  EXPECT_EQ(counts.live, 1);
  EXPECT_EQ(counts.dropped_elsewhere, 0) << "the stale instance is destroyed on the vendor thread";
  ASSERT_TRUE(rig.state.instance);
  EXPECT_EQ(rig.state.instance->sizes().second, (PixelSize{1280, 720}));
  // The display size changed between the calls, so the output was made twice, although the first
  // one never had an instance to write to it.
  EXPECT_THAT(rig.outputs, ElementsAre(PixelSize{1600, 900}, PixelSize{1280, 720}));
}

// The same failure is brought about at each of the three places that call `fall_back`, and the
// state afterwards must be the same whichever it was.
TEST(UpscalerConfig, AFailureFallsBackToOursAndIsNotRetriedUntilKindOrSizeChanges) {
  enum class Stage { Creation, Update, Evaluation };
  struct Case {
    const char* name;
    Stage stage;
  };
  for (const Case& c : {Case{"creation", Stage::Creation}, Case{"update", Stage::Update},
                        Case{"evaluation", Stage::Evaluation}}) {
    SCOPED_TRACE(c.name);
    UpscalerRig rig;
    const Request r = config_request(UpscalerKind::Dlss4, 0.5f);
    // Has to be set before the configuration, because the vendor thread may start on the creation
    // as soon as it is sent.
    if (c.stage == Stage::Creation) rig.fake.fail_next_creation("feature failed to load");
    rig.configure_with(r);
    PollOutcome polled = rig.settle(r);
    if (c.stage == Stage::Update) {
      rig.fake.fail_updates("invalid parameter");
      // The instance is there with matching sizes, so this call updates it and meets the error
      // directly, without a poll.
      rig.configure_with(r);
    } else if (c.stage == Stage::Evaluation) {
      rig.fake.fail_evaluations("compute failed");
      EXPECT_FALSE(evaluate(rig.state, rig.fake, configured(r), {}).has_value());
    }
    const std::string error = c.stage == Stage::Creation ? "feature failed to load"
                              : c.stage == Stage::Update ? "invalid parameter"
                                                         : "compute failed";
    // Only a creation error arrives as an answer. The other two are found inside `configure` and
    // `evaluate`, so the poll before them reported a success.
    EXPECT_EQ(polled.fell_back, c.stage == Stage::Creation);
    EXPECT_EQ(rig.state.status, error);
    EXPECT_FALSE(rig.state.instance);
    // Exactly one line is expected, so a failure reported twice would be caught too.
    EXPECT_THAT(rig.warnings(), ElementsAre("ov_render::upscaler upscaler DLSS 4: " + error + "; back to ours"));
    // The fall-back only queues the release; the count of live instances is settled once the
    // thread is idle.
    rig.fake.wait_idle();
    EXPECT_EQ(rig.fake.counts().live, 0) << "the failed instance went back to the vendor thread";

    // The same configuration again: ours, the error kept, nothing sent.
    rig.fake.fail_updates(std::nullopt);
    // The faults are switched off so that a forbidden retry would succeed and show up as a second
    // creation, instead of failing again and looking the same.
    rig.fake.fail_evaluations(std::nullopt);
    const Outcome same = rig.configure_with(r, true, false);
    rig.fake.wait_idle();
    // The one creation is the first attempt, which counts even in the case where it failed.
    EXPECT_EQ(rig.fake.counts().creations, 1);
    EXPECT_EQ(rig.state.status, error);
    ASSERT_TRUE(same.temporal.has_value());
    EXPECT_TRUE(same.temporal->enabled);

    // Another size, or another kind, tries again.
    const Request resized = config_request(UpscalerKind::Dlss4, 0.5f, {1280, 720});
    rig.configure_with(resized);
    rig.settle(resized);
    // A changed display size no longer equals the recorded failure, so the request goes out and
    // its instance clears the way for an empty status.
    EXPECT_EQ(rig.fake.counts().creations, 2);
    EXPECT_TRUE(rig.state.instance);
    EXPECT_EQ(rig.state.status, std::nullopt);
  }
}

// Covers the two ways out that depend on the request alone: another kind, and the same vendor kind
// at a scale of 1.5.
TEST(UpscalerConfig, ChoosingOursOrGoingOverFullScaleReleasesTheVendor) {
  for (const Request& leave : {config_request(UpscalerKind::Ombrevel, 0.5f), config_request(UpscalerKind::Dlss4, 1.5f)}) {
    UpscalerRig rig;
    const Request r = config_request(UpscalerKind::Dlss4, 0.5f);
    rig.configure_with(r);
    rig.settle(r);
    ASSERT_TRUE(rig.state.instance);
    const Outcome out = rig.configure_with(leave);
    rig.fake.wait_idle();
    EXPECT_FALSE(rig.state.instance);
    // With the size forgotten, coming back to a vendor has to make a new output even for the same
    // display.
    EXPECT_FALSE(rig.state.output_display.has_value());
    EXPECT_EQ(rig.fake.counts().released, 1);
    // The instance was destroyed on the vendor thread and not by the assignment or the state's
    // destructor.
    EXPECT_EQ(rig.fake.counts().dropped_elsewhere, 0);
    ASSERT_TRUE(out.temporal.has_value());
    // At 0.5 the own upscaler takes over; at 1.5 neither runs, so the configuration comes back
    // disabled.
    EXPECT_EQ(out.temporal->enabled, leave.render_scale <= 1.0f);
  }
}

// The kind is reported as available, so the vendor path is entered, but it stops before a request
// is numbered. Nothing is awaited, and no text is shown since nothing has failed.
TEST(UpscalerConfig, WithoutAVendorContextTheJobIsDropped) {
  UpscalerRig rig;
  rig.fake.set_context(false);
  const Request r = config_request(UpscalerKind::Xess, 1.0f);
  rig.configure_with(r);
  EXPECT_FALSE(rig.fake.thread_started());
  EXPECT_FALSE(rig.state.pending.has_value());
  EXPECT_EQ(rig.state.status, std::nullopt);
}

TEST(UpscalerConfig, OursIsKeptOnlyWhenAskedWhileItStaysEnabledAndExists) {
  UpscalerRig rig;
  const Request r = config_request(UpscalerKind::Ombrevel, 1.0f);
  // The only combination that returns nothing: keeping was asked for, the own state exists, and it
  // stays enabled.
  EXPECT_FALSE(rig.configure_with(r, true, true).temporal.has_value());
  EXPECT_TRUE(rig.configure_with(r, false, true).temporal.has_value());
  // Keeping cannot be granted when there is no own state to keep, so a configuration is returned
  // for making one.
  EXPECT_TRUE(rig.configure_with(r, true, false).temporal.has_value());
  const Outcome made = rig.configure_with(config_request(UpscalerKind::Ombrevel, 0.5f, {1600, 900}), false, false);
  ASSERT_TRUE(made.temporal.has_value());
  // The fields are enabled, render width and height, then display width and height; half of 1600 ×
  // 900 is 800 × 450.
  EXPECT_EQ(*made.temporal, (temporal::Config{true, 800, 450, 1600, 900}));
}

// The expected periods agree with 8 divided by the square of the smaller of scale and floor,
// rounded up: 8 / 0.5² = 32 and 8 / 0.75² = 14.2, so 15. The row with a floor of 0.1 stops at 72,
// which is 8 × 3². The bias is the base-2 logarithm of the scale, so −1 at one half.
TEST(UpscalerConfig, PeriodBiasAndSharpeningFollowTheScales) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    UpscalerKind kind;
    float scale, floor;
    std::uint32_t period;
    float bias;
    float sharpening;
  };
  const Case cases[] = {
      {"full scale DLSS runs at the display size", UpscalerKind::Dlss4, 1.0f, 1.0f, 8, 0.0f, 0.1f},
      {"half scale", UpscalerKind::Dlss4, 0.5f, 0.5f, 32, -1.0f, 0.5f},
      {"two thirds", UpscalerKind::Dlss4_5, 0.75f, 1.0f, 15, std::log2(0.75f), 0.3f},
      {"a floor under the scale", UpscalerKind::Dlss4, 0.2f, 0.1f, 72, std::log2(0.2f), 0.5f},
      {"XeSS copies", UpscalerKind::Xess, 0.5f, 1.0f, 32, -1.0f, 32.0f},
      {"over full scale: no jitter", UpscalerKind::Ombrevel, 1.5f, 1.0f, 0, 0.0f, 0.0f},
      {"a scale that is not a number takes the floor", UpscalerKind::Ombrevel, nan, 0.5f, 32, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpscalerRig rig;
    Request r = config_request(c.kind, c.scale, {1600, 900}, c.floor);
    // Rounding a side multiplied by NaN gives no usable size, so the render size is set by hand.
    // Equal sizes also account for the bias of 0 in that row.
    if (std::isnan(c.scale)) r.render = r.display;
    const Outcome out = rig.configure_with(r);
    EXPECT_EQ(out.period, c.period);
    EXPECT_NEAR(out.mip_bias, c.bias, 1e-6f);
    // Only the vendor path writes `sharpening`, so the value in the rows of the own kind is a
    // filler and is not compared. At a scale of 0.2 the formula gives 0.74, which the upper limit
    // cuts to 0.5.
    if (c.kind != UpscalerKind::Ombrevel) {
      EXPECT_NEAR(rig.state.sharpening, c.sharpening, 1e-6f);
    }
    // The vendor rows leave a creation queued; the rig is taken down only after that has finished.
    rig.fake.wait_idle();
  }
}

}  // namespace
}  // namespace ov_render::upscaler
