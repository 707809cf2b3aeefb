/*
 * Renders into an 8×8 offscreen target and checks particle recording through counted commands,
 * buffer words and pixels read back. The fixture clears scene and velocity to known colours, and
 * its record helper puts one recording in one submission and returns the counts for it. State,
 * buffers and targets live on between calls within a test, so later expectations build on earlier
 * recordings.
 */
#include "ov_render/passes/particles/particle_recording.hpp"

#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/stand_in_particles.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace ov_render {
namespace {

using particle_recording::ParticleState;

class ParticleRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(8, 8);
    parts_ = testing::stand_in_particles(*r_, 2);
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("scene");
    encoder
        .begin_render_pass({"scene", {{r_->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0.2, 0.2, 0.2, 1}},
                                      {r_->velocity_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0.1, 0}}}})
        .end();
    r_->queue.submit({encoder.finish()});
    // Taking the counts here discards those of the clear pass; otherwise the first recording would
    // be charged with them.
    timing::take_frame_counts();
  }

  // One recording in its own submission; its counted commands.
  std::pair<bool, timing::FrameCounts> record(ParticleState& state, const DVec3& origin,
                                              const particle_recording::ParticleTargets* targets = nullptr) {
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("particles");
    const bool recorded = particle_recording::record(state, parts_.gpu, targets ? *targets : parts_.targets, r_->queue,
                                                     encoder, testing::particle_frame(*r_, origin));
    r_->queue.submit({encoder.finish()});
    return {recorded, timing::take_frame_counts()};
  }

  // Reads from the buffer's start and copies out the last N words. A short read leaves zeros, so a
  // failed readback shows as a mismatch wherever a nonzero word is expected.
  template <std::size_t N>
  std::array<std::uint32_t, N> words(const ov_gpu::Buffer& buffer, std::uint64_t offset = 0) {
    const std::vector<std::byte> bytes = testing::read_buffer(*r_, buffer, offset + 4 * N);
    std::array<std::uint32_t, N> out{};
    if (bytes.size() == offset + 4 * N) std::memcpy(out.data(), bytes.data() + offset, 4 * N);
    return out;
  }

  std::unique_ptr<Renderer> r_;
  testing::StandInParticles parts_;
};

TEST_F(ParticleRecording, NothingAliveAndNoBurstsRecordsNothing) {
  ParticleState state;
  // A clock equal to life_end already means nothing is alive.
  state.clock = 10.0;
  state.life_end = 10.0;
  state.emit_count = 5;
  const auto [recorded, counts] = record(state, {0, 0, 0});
  EXPECT_FALSE(recorded);
  EXPECT_EQ(counts, timing::FrameCounts{});
  // Pending emits are dropped even though nothing is recorded, while the counter stays put, so a
  // skipped frame uses up no seed.
  EXPECT_EQ(state.emit_count, 0u);
  EXPECT_EQ(state.counter, 0u);
  EXPECT_TRUE(state.has_previous);
  // Bursts without the targets are dropped, nothing recorded either.
  state.bursts.resize(3);
  const particle_recording::ParticleTargets none;
  EXPECT_FALSE(record(state, {0, 0, 0}, &none).first);
  EXPECT_TRUE(state.bursts.empty());
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(ParticleRecording, BurstsWithoutEmitsStepDrawAndBlend) {
  ParticleState state;
  state.bursts.resize(4);
  state.step_time = 0.25f;
  const auto [recorded, counts] = record(state, {0, 0, 0});
  ASSERT_TRUE(recorded);
  EXPECT_EQ(counts.passes, 3u);
  EXPECT_EQ(counts.dispatches, 1u);  // the step alone
  EXPECT_EQ(counts.draws, 2u);
  EXPECT_EQ(counts.queue_writes, 3u);
  // The step uniform is 32 words or 128 bytes, four bursts take 80 bytes each and the draw
  // arguments 16, which makes 464 bytes in three writes.
  EXPECT_EQ(counts.queue_write_bytes, 128u + 4u * 80u + 16u);
  EXPECT_TRUE(state.bursts.empty());
  EXPECT_EQ(state.step_time, 0.0f);
  EXPECT_EQ(words<4>(parts_.gpu.arguments), (std::array<std::uint32_t, 4>{6, 2, 0, 0}));
  EXPECT_EQ(words<2>(parts_.probe), (std::array<std::uint32_t, 2>{0, 1}));
  // Two listed particles cover half the scene with their colour.
  const auto scene = shots::read_rgba16f(*r_, r_->hdr_scene);
  const auto velocity = shots::read_rgba16f(*r_, r_->velocity);
  ASSERT_EQ(scene.size(), 64u);
  for (const std::size_t at : {std::size_t{0}, std::size_t{37}, std::size_t{63}}) {
    // Half cover over the clear colour: red 0.4 + 0.1 = 0.5, blue 0.1 + 0.1 = 0.2, and velocity
    // blue 0.5 + 0.05 = 0.55.
    EXPECT_NEAR(scene[at][0], 0.8f * 0.5f + 0.2f * 0.5f, 4e-3f);
    EXPECT_NEAR(scene[at][2], 0.2f * 0.5f + 0.2f * 0.5f, 4e-3f);
    EXPECT_NEAR(velocity[at][2], 0.5f + 0.1f * 0.5f, 2e-3f);
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(ParticleRecording, EmitsRunOneThreadPerParticleAndCountsAreClamped) {
  struct Case {
    std::uint32_t emits;
    std::size_t bursts;
    std::uint32_t started, dispatches;
    float burst_word;
  };
  // The probe is not cleared between the cases, so it reads 100 after the first and 100 + 8192 =
  // 8292 after the second.
  std::uint32_t started = 0;
  // The second case passes both limits: 10000 emits become 8192 and 3000 bursts become 2048.
  for (const Case& c : {Case{100, 1, 100, 2, 1.0f}, Case{10000, 3000, 8192, 2, 2048.0f}}) {
    ParticleState state;
    state.emit_count = c.emits;
    state.bursts.resize(c.bursts);
    const auto [recorded, counts] = record(state, {0, 0, 0});
    ASSERT_TRUE(recorded);
    EXPECT_EQ(counts.dispatches, c.dispatches);
    started += c.started;
    EXPECT_EQ(words<1>(parts_.probe)[0], started) << c.emits;
    const auto step = words<32>(parts_.gpu.step);
    // After the 16 words of the matrix come eye at 16, shift at 20, screen at 24 and wind at 28,
    // so word 27 is the fourth of screen.
    EXPECT_EQ(std::bit_cast<float>(step[27]), static_cast<float>(c.started));  // screen.w
    EXPECT_EQ(std::bit_cast<float>(step[23]), c.burst_word);                   // shift.w
  }
}

TEST_F(ParticleRecording, OriginShiftsAndFrameSeedsFollowTheRecordings) {
  ParticleState state;
  state.life_end = 5.0;  // particles alive: every frame records
  state.wind = {0.5f, 0.0f, -0.5f};
  struct Case {
    DVec3 origin;
    std::array<float, 3> shift;
    std::uint32_t seed;
  };
  // The shift is the previous origin minus the new one: 1000 - 1064 = -64 in x and 1000 - 936 = 64
  // in z. It is zero at first, with no previous origin, and again when the origin repeats. Each
  // seed adds 2654435769 modulo 2^32, so the second is 5308871538 - 4294967296 = 1013904242.
  for (const Case& c : {Case{{1000.0, 0.0, 1000.0}, {0, 0, 0}, 2654435769u},
                        Case{{1064.0, 0.0, 936.0}, {-64, 0, 64}, 1013904242u},
                        Case{{1064.0, 0.0, 936.0}, {0, 0, 0}, 3668340011u}}) {
    ASSERT_TRUE(record(state, c.origin).first);
    const auto step = words<32>(parts_.gpu.step);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(std::bit_cast<float>(step[20 + k]), c.shift[k]) << k;
    EXPECT_EQ(step[31], c.seed);
    EXPECT_EQ(std::bit_cast<float>(step[28]), 0.5f);  // wind.x
    EXPECT_EQ(std::bit_cast<float>(step[26]), 0.1f);  // the near term view_proj[3][2]
    EXPECT_EQ(std::bit_cast<float>(step[24]), 8.0f);  // render width
  }
  EXPECT_EQ(state.counter, 3u);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
