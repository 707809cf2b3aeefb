/*
 * Runs the compute pass on a real device and compares what it leaves in the buffers and textures
 * with a processor twin fed the same ground, block and splats. Each test fills a fresh
 * `WakeState`, hands over a ground and calls `frame`, which prepares, records and submits once,
 * then reads the state back with `state`. The renderer and the GPU resources are shared by the
 * whole suite, so a test has to hand over its own ground before its first frame to start from
 * known cells.
 */
#include "ov_render/passes/water/wakes.hpp"

#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/wakes_twin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ov_render::wakes {
namespace {

using Cell = std::array<float, 4>;

// At 4 cells a metre this makes 128 cells and 33 ground samples a side; the literal 128, 33 and 64
// in the tests below depend on it.
constexpr float kSize = 32.0f;

// A bowl lake at level 0: 1 m deep in the middle of the world square (100..132, 200..232), its banks rising
// to 0.3 m and no water beyond them.
GroundPair bowl(std::int64_t x, std::int64_t z) {
  // The ground is -1 in the middle, reaches 0 at a radius of 12.9 m and 0.3 at 14.7 m. A sample 13
  // m out has ground 0.014 and still carries level 0, which makes it a bank; 15 m out the ground
  // is 0.35 and the level is -10000, which the shader turns into a wall.
  const double dx = static_cast<double>(x) - 116.0, dz = static_cast<double>(z) - 216.0;
  const float ground = static_cast<float>(-1.0 + 0.006 * (dx * dx + dz * dz));
  return {ground, ground < 0.3f ? 0.0f : -10000.0f};
}

// Rows run along z and samples along x, from the origin at the window's corner. Both ends are
// included, giving 33 x 33 samples, since the last cells interpolate between samples 31 and 32.
std::vector<GroundPair> ground_at(std::array<std::int64_t, 2> origin) {
  std::vector<GroundPair> grid;
  for (std::int64_t r = 0; r <= 32; ++r) {
    for (std::int64_t c = 0; c <= 32; ++c) grid.push_back(bowl(origin[0] + c, origin[1] + r));
  }
  return grid;
}

class WakesGpu : public ::testing::Test {
 protected:
  // The raw pointers own what they hold, and `TearDownTestSuite` frees it after the last test.
  static void SetUpTestSuite() {
    renderer_ = testing::offscreen_renderer(8, 8).release();
    gpu_ = new std::optional<WakeGpu>();
  }
  // The GPU resources go first, as they were made on the renderer's device.
  static void TearDownTestSuite() {
    delete gpu_;
    delete renderer_;
  }
  // Even with `reset` cleared the first ground starts every cell at rest: the new state has no
  // origin, and `shift_for` answers that with a shift of the whole window.
  void SetUp() override {
    state_ = WakeState{};
    set_window(state_, kSize);
    state_.reset = false;
  }

  // One frame as the renderer runs it; the twin, when given, runs the same frame.
  void frame(testing::WakeTwin* twin) {
    // Read before `prepare`, which takes up the waiting ground.
    const bool ground = state_.pending.has_value();
    prepare(state_, *gpu_, renderer_->device, renderer_->queue);
    const auto count = static_cast<std::uint32_t>(std::min(state_.splats.size(), kMostSplats));
    // Taken after `prepare`, which settles the origin and the shift, and before `record`, which
    // advances the clock; otherwise the twin would run with another time than the pass.
    const Params params = params_of(state_, (*gpu_)->n, count);
    // The twin is given the bowl whatever ground the state was handed, so a test on another ground
    // has to pass null for the twin.
    if (twin != nullptr && ground) twin->set_ground(ground_at(*state_.origin), state_.shift);
    ov_gpu::CommandEncoder encoder = renderer_->device.create_command_encoder("wakes test");
    record(state_, **gpu_, renderer_->queue, encoder, nullptr);
    renderer_->queue.submit({encoder.finish()});
    if (twin != nullptr) twin->frame(params, state_.splats, std::min(state_.steps, kMostSteps));
  }

  std::vector<Cell> state() {
    // A cell is four floats, 16 bytes, so the default here is 128 x 128 x 16 = 262144 bytes.
    // `current` picks the one of the two buffers that holds the newest state.
    const std::size_t cells = std::size_t{(*gpu_)->n} * (*gpu_)->n;
    const std::vector<std::byte> bytes = testing::read_buffer(*renderer_, (*gpu_)->state[state_.current], cells * 16);
    std::vector<Cell> out(cells);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }

  static Renderer* renderer_;
  static std::optional<WakeGpu>* gpu_;
  WakeState state_;
};
Renderer* WakesGpu::renderer_ = nullptr;
std::optional<WakeGpu>* WakesGpu::gpu_ = nullptr;

// Stops after the cell in which the fifth mismatch turns up, so a wholly wrong state doesn't flood
// the log. A size mismatch returns from this helper only; the calling test goes on.
void expect_state_near(const std::vector<Cell>& gpu, const std::vector<Cell>& twin, float tolerance) {
  ASSERT_EQ(gpu.size(), twin.size());
  int bad = 0;
  for (std::size_t i = 0; i < gpu.size() && bad < 5; ++i) {
    for (int k = 0; k < 4; ++k) {
      // Written as a negated comparison so that a NaN on either side counts as a mismatch.
      if (!(std::abs(gpu[i][k] - twin[i][k]) <= tolerance)) {
        ADD_FAILURE() << "cell " << i % 128 << "," << i / 128 << " component " << k << ": " << gpu[i][k] << " vs "
                      << twin[i][k];
        ++bad;
      }
    }
  }
}

TEST_F(WakesGpu, EightStepsFollowTheTwinAndStepsZeroRefreshTheOutputs) {
  testing::WakeTwin twin(kSize);
  set_ground(state_, ground_at({100, 200}), {100, 200});
  state_.active = state_.has_water;
  ASSERT_TRUE(state_.active);
  state_.steps = 4;
  // Positions are metres from the window's corner, so (16, 16) is the middle of the lake. The last
  // splat reaches from 10.5 to 13.5 m east of it, across the waterline at 12.9 m. Its drag of 12
  // pulls the water at its centre a tenth of the way (12 / 120) to 2 m/s in each step.
  state_.splats = {{.pos = {16.0f, 16.0f}, .radius = 1.2f, .press = 0.05f, .vel = {1.0f, 0.5f}, .drag = 2.5f,
                    .foam = 0.8f},
                   {.pos = {25.0f, 12.0f}, .radius = 0.6f, .press = 0.04f, .vel = {-2.0f, 0.0f}, .drag = 12.0f,
                    .foam = 2.0f},
                   {.pos = {9.5f, 22.0f}, .radius = 0.4f, .press = 0.2f, .foam = 1.2f},
                   // Water driven up the bank east of the lake, which lies 12.9 to 14.7 m from the middle.
                   {.pos = {28.0f, 16.0f}, .radius = 1.5f, .vel = {2.0f, 0.0f}, .drag = 12.0f}};
  state_.wind = {0.6f, 0.8f};
  state_.lapping = 0.7f;
  frame(&twin);
  // Moving a splat between frames makes the second frame differ from the twin if the splats are
  // not uploaded again.
  state_.splats[0].pos = {16.3f, 16.15f};
  frame(&twin);
  expect_state_near(state(), twin.state, 1e-5f);
  EXPECT_NEAR(state_.clock, 8.0 / 120.0, 1e-12);

  // Steps 0: the state stays, the outputs are written again from the forces of this frame.
  const std::vector<Cell> before = state();
  state_.steps = 0;
  frame(&twin);
  // Compared exactly: with no steps to run, neither the values nor the choice of current buffer
  // may change what is read.
  EXPECT_EQ(state(), before);
  const std::vector<std::array<float, 4>> surface = shots::read_rgba16f(*renderer_, (*gpu_)->surface);
  ASSERT_EQ(surface.size(), twin.surface.size());
  float moved = 0.0f;
  for (std::size_t i = 0; i < surface.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      // Half floats round by up to about 0.0005 of the value, hence the relative part; the
      // absolute part covers values near zero.
      ASSERT_NEAR(surface[i][k], twin.surface[i][k], 2e-3f * std::abs(twin.surface[i][k]) + 1e-5f) << i << " " << k;
    }
    moved = std::max(moved, std::abs(surface[i][0]));
  }
  // Without this, a surface that is flat on both sides would pass the comparison.
  EXPECT_GT(moved, 1e-3f);
  const std::vector<std::byte> shore = testing::read_level(*renderer_, (*gpu_)->shore);
  float wet = 0.0f;
  for (std::size_t i = 0; i < twin.shore.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      // An 8-bit channel rounds by up to half a level, so 0.6 of a level leaves a little room for
      // the arithmetic.
      const float value = static_cast<float>(static_cast<std::uint8_t>(shore[4 * i + k])) / 255.0f;
      ASSERT_NEAR(value, twin.shore[i][k], 0.6f / 255.0f) << i << " " << k;
    }
    wet = std::max(wet, twin.shore[i][1]);
  }
  EXPECT_GT(wet, 0.2f);  // the bank the water was driven up
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(WakesGpu, AMoveKeepsTheCrestInTheWorldAndAMoveOfTheWindowResets) {
  set_ground(state_, ground_at({100, 200}), {100, 200});
  state_.active = true;
  state_.steps = 4;
  state_.splats = {{.pos = {14.0f, 16.0f}, .radius = 1.5f, .press = 0.3f, .foam = 3.0f}};
  frame(nullptr);
  frame(nullptr);
  const std::vector<Cell> placed = state();

  // 3 m along +x: the cell now at i held what cell i + 12 held.
  state_.splats.clear();
  // With no steps and no splats, only the shift can change the cells, so they can be compared
  // exactly.
  state_.steps = 0;
  set_ground(state_, ground_at({103, 200}), {103, 200});
  frame(nullptr);
  EXPECT_EQ(state_.shift, (std::array<std::int32_t, 2>{12, 0}));
  const std::vector<Cell> moved = state();
  float crest = 0.0f;
  for (int z = 0; z < 128; ++z) {
    // The last 12 columns are left out: their source lay outside the old window, so they start at
    // rest.
    for (int x = 0; x + 12 < 128; ++x) {
      const Cell& now = moved[static_cast<std::size_t>(z) * 128 + x];
      const Cell& then = placed[static_cast<std::size_t>(z) * 128 + x + 12];
      ASSERT_EQ(now, then) << x << "," << z;
      crest = std::max(crest, std::abs(now[0]));
    }
  }
  // The crest has to be in the compared part, or equal cells at rest would prove nothing.
  EXPECT_GT(crest, 1e-3f);

  // A move of the whole window starts every cell at rest.
  set_ground(state_, ground_at({135, 200}), {135, 200});
  // From 103 to 135 is 32 m, or 128 cells, the full window. Both axes then get the full shift
  // although z did not move.
  frame(nullptr);
  EXPECT_EQ(state_.shift, (std::array<std::int32_t, 2>{128, 128}));
  testing::WakeTwin rest(kSize);
  rest.set_ground(ground_at({135, 200}), {128, 128});
  EXPECT_EQ(state(), rest.state);
}

// A flat pond 1 m deep: with nothing pressing it the surface stays still and foam dies away by e^-1 in
// 2.5 s (here 40 steps of it).
TEST_F(WakesGpu, AStillPondKeepsItsLevelAndFoamFallsByETheMinusOneIn2_5Seconds) {
  set_ground(state_, std::vector<GroundPair>(33 * 33, GroundPair{-1.0f, 0.0f}), {0, 0});
  state_.active = true;
  state_.steps = 1;
  // One step adds 60 / 120 = 0.5 of foam at the centre, and about 0.49 in the middle cell, whose
  // centre lies 0.18 m off. That stays under the cap of 1, which would hide the decay. Without
  // press or drag the water itself is not moved.
  state_.splats = {{.pos = {16.0f, 16.0f}, .radius = 2.0f, .foam = 60.0f}};
  frame(nullptr);
  const std::size_t middle = 64 * 128 + 64;
  const float start = state()[middle][3];
  ASSERT_GT(start, 0.4f);
  state_.splats.clear();
  state_.steps = 4;
  // Ten frames of 4 steps make 40 steps, a third of a second, which leaves e^-0.133 or about 0.875
  // of the foam. The splats had to be cleared first, or each step would add more.
  for (int i = 0; i < 10; ++i) frame(nullptr);
  const std::vector<Cell> still = state();
  EXPECT_NEAR(still[middle][3], start * std::exp(-40.0f * kStep / 2.5f), 1e-5f);
  // Exactly zero is expected, since a level surface gives no slope and therefore no velocity at
  // any face.
  for (const Cell& cell : still) ASSERT_EQ(cell[0], 0.0f);
}

TEST_F(WakesGpu, AStrongSplatStaysWithinTheSpeedAndHeightCaps) {
  set_ground(state_, ground_at({100, 200}), {100, 200});
  testing::WakeTwin twin(kSize);
  state_.active = true;
  state_.steps = 4;
  // Far beyond the caps on purpose: drag 50 takes 50 / 120 = 0.42 of the way to 30 m/s in one
  // step, about 12.5 m/s before the clamp to 2.
  state_.splats = {{.pos = {16.0f, 16.0f}, .radius = 3.0f, .press = -40.0f, .vel = {30.0f, -30.0f}, .drag = 50.0f,
                    .foam = 50.0f}};
  for (int i = 0; i < 3; ++i) frame(&twin);
  const std::vector<Cell> cells = state();
  float fastest = 0.0f;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const float h = twin.cells[i];
    ASSERT_LE(std::abs(cells[i][1]), 2.0f);
    ASSERT_LE(std::abs(cells[i][2]), 2.0f);
    // The height cap counts from the resting elevation, which on a bank is the ground's height
    // over the level: for h = -0.2 the bound is 0.2 + 0.35 = 0.55. The 2.0 and 0.35 repeat the
    // shader's `UMAX` and `ETA_MAX` and must change with them.
    ASSERT_LE(cells[i][0], std::max(0.0f, -h) + 0.35f + 1e-6f);
    fastest = std::max({fastest, std::abs(cells[i][1]), std::abs(cells[i][2])});
  }
  // Shows that the speed clamp was really reached; a weak splat would pass the bounds above
  // without testing them.
  EXPECT_EQ(fastest, 2.0f);
  expect_state_near(cells, twin.state, 1e-4f);
}

}  // namespace
}  // namespace ov_render::wakes
