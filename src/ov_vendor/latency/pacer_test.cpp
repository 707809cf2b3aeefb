#include "ov_vendor/latency/pacer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ov_vendor::latency::pacer {
namespace {

constexpr std::uint64_t kFar = 1'000'000'000;  // a deadline that never binds

// A pacer state on a scripted clock: `frames` in flight, oldest first, as (number, submit µs), starting at ring
// slot `head`.
void put_in_flight(PacerShared& s, std::uint64_t head, std::initializer_list<std::pair<std::uint64_t, std::uint64_t>> frames) {
  s.head = head;
  s.count = 0;
  for (const auto& [n, submit] : frames) {
    s.in_flight[(head + s.count) & (kRing - 1)] = n;
    s.frames[n & (kRing - 1)] = FrameTimes{n, 0, 0, submit, submit, n};
    ++s.count;
  }
}

TEST(LowLatencyText, NamesTheKindOfAPacerOnTheGpusClock) {
  EXPECT_EQ(low_latency_text(nullptr), std::nullopt);
  // The mode's name is what the shell's line for a wake that never came shows.
  const struct {
    Backend backend;
    bool context, fallen_back;
    std::optional<std::string> text;
    std::string mode;
  } cases[] = {
      {Backend::NvLowLatency, true, false, "Low latency: NVIDIA Reflex", "NVIDIA Reflex"},
      {Backend::Reflex, true, false, "Low latency: NVIDIA Reflex", "NVIDIA Reflex"},
      {Backend::AntiLag, true, false, "Low latency: AMD Anti-Lag 2", "AMD Anti-Lag 2"},
      {Backend::OwnPacing, true, false, "Low latency: Ombrevel's own pacing", "Ombrevel"},
      {Backend::AntiLag, true, true, "Low latency: Ombrevel's own pacing", "Ombrevel"},
      {Backend::OwnPacing, false, false, std::nullopt, "Ombrevel"},
  };
  for (const auto& c : cases) {
    auto shared = std::make_shared<PacerShared>();
    shared->backend = c.backend;
    shared->fallen_back.store(c.fallen_back);
    if (c.context) shared->context = std::make_shared<hooks::LatencyContext>();
    const LatencyPacer pacer(shared, {});
    EXPECT_EQ(low_latency_text(&pacer), c.text) << static_cast<int>(c.backend) << " " << c.fallen_back;
    EXPECT_EQ(mode_name(pacer.mode()), c.mode) << static_cast<int>(c.backend) << " " << c.fallen_back;
  }
}

TEST(OwnPacingPrediction, WakesTheMarginBeforeTheGpuFinishesTheFramesUpToTheRequested) {
  PacerShared s;
  s.last_completion = 10'000;
  s.gpu_estimate = 4'000.0;
  s.cpu_estimate = 1'000.0;
  put_in_flight(s, 0, {{5, 9'000}, {6, 12'000}, {7, 30'000}});
  // Frame 5 ends at max(10,000, 9,000) + 4,000, frame 6 at max(14,000, 12,000) + 4,000; the margin is
  // 200 + 1,000 + 500.
  EXPECT_EQ(own_pacing_wake_at(s, 6, kFar), 18'000u - 1'700u);
  // A later frame in flight waits for its own submission too.
  EXPECT_EQ(own_pacing_wake_at(s, 7, kFar), 34'000u - 1'700u);
  // The deadline caps the wait.
  EXPECT_EQ(own_pacing_wake_at(s, 7, 20'000), 20'000u);
  // Frames after the requested one are not waited for.
  EXPECT_EQ(own_pacing_wake_at(s, 4, kFar), 10'000u - 1'700u);
}

TEST(OwnPacingPrediction, NothingInFlightWithZeroEstimatesWakesAtOnce) {
  PacerShared s;
  EXPECT_EQ(own_pacing_wake_at(s, 1, kFar), 0u) << "a margin above the last completion gives 0";
  s.last_completion = 10'000;
  EXPECT_EQ(own_pacing_wake_at(s, 1, kFar), 9'500u) << "the last completion, already past";
}

TEST(OwnPacingPrediction, TheRingIsReadFromItsHeadAcrossItsEnd) {
  PacerShared s;
  s.gpu_estimate = 1'000.0;
  put_in_flight(s, 62, {{126, 100}, {127, 5'000}, {128, 5'100}});
  // 100 + 1,000, then 5,000 + 1,000, then 6,000 + 1,000; the margin 50 + 500.
  EXPECT_EQ(own_pacing_wake_at(s, 128, kFar), 7'000u - 550u);
}

}  // namespace
}  // namespace ov_vendor::latency::pacer
