// The particle system on lavapipe: the step shader read back against its C++ twin after 1 and 30 runs, the
// ring, thinning and the origin's shift, the blend against its twin, and the pictures' levels.
#include "ov_render/passes/particles/system.hpp"

#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/testing/particle_twin.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace ov_render::particles {
namespace {

using ::testing::IsEmpty;

// Both the size of the depth texture and targets and the screen size handed to `take_step`, so the
// two must stay equal.
constexpr std::uint32_t kW = 64, kH = 64;
constexpr float kNear = 0.1f;
// The camera 10 m above the ground looking straight down, 90 degrees across, with reversed depth and an
// infinite far plane: clip = (x, z, near, 10 − y). The scene depth near / 10 everywhere is the ground y = 0.
constexpr std::array<float, 16> kViewProj = {1, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0, kNear, 10};
// The same camera position that `kViewProj` holds: its last column gives w = 10 − y, which is 0 at
// the eye.
constexpr std::array<float, 3> kEye = {0, 10, 0};
// 0.1 / 10 = 0.01, the depth the matrix gives at y = 0. The depth texture is cleared to it and the
// twin's depth lookup returns it, so both sides land on the same ground.
constexpr float kGroundDepth = kNear / 10.0f;

// Kind and flags travel as plain float values in the last two places of `count`, unlike in a
// `Particle`, where they are packed as bits. The fields not set here keep the defaults of
// `Emitter`.
Emitter emitter(std::uint32_t kind, std::uint32_t flags) {
  Emitter e;
  e.count = {10, 0, static_cast<float>(kind), static_cast<float>(flags)};
  return e;
}

// Sparks that fall and land, puffs that drift, flutter and blink, a line of flames spaced evenly, and still
// glows that live long.
std::vector<Emitter> table() {
  // The order of the returned list matters: the tests name emitters by index, 0 sparks, 1 puffs, 2
  // flames and 3 still glows.
  Emitter sparks = emitter(KIND_SPARK, FLAG_LANDS);
  sparks.color_a = {1, 0.6f, 0.2f, 1};
  sparks.color_b = {1, 0.9f, 0.5f, 1};
  sparks.size = {0.02f, 0.04f, 0.01f, 0.02f};
  sparks.life = {1.5f, 2.5f, -9.8f, 0.5f};
  sparks.motion = {0, 0, 0, 0.05f};
  sparks.place = {0.1f, 0, 0.2f, 2};
  sparks.speed = {6, 0.5f, 1, 0.3f};
  sparks.up = {0.5f, 1.5f, 0.5f, 0};
  Emitter puffs = emitter(KIND_PUFF, FLAG_DRIFTS | FLAG_UP_ABS | FLAG_EVEN);
  puffs.color_a = {0.5f, 0.5f, 0.5f, 0.6f};
  puffs.color_b = {0.7f, 0.7f, 0.6f, 0.6f};
  puffs.size = {0.3f, 0.5f, -1, -1};
  puffs.life = {3, 4, 0.4f, 1.2f};
  puffs.motion = {0.6f, 1, 2, 0.2f};
  puffs.place = {0.5f, 0.1f, 0.3f, 0.2f};
  puffs.speed = {1, 0.2f, 0.8f, 0.5f};
  puffs.up = {0.2f, 0.6f, 0.3f, 0};
  Emitter flames = emitter(KIND_FLAME, FLAG_LINE | FLAG_EVEN);
  flames.color_a = {1, 0.5f, 0.1f, 0.9f};
  flames.color_b = {1, 0.8f, 0.3f, 0.9f};
  flames.size = {0.2f, 0.3f, 0.05f, 0.1f};
  flames.life = {2, 3, 1, 0.1f};
  flames.place = {0, 0, 0.1f, 0.1f};
  flames.speed = {0.5f, 1, 0.2f, 0};
  flames.up = {0.3f, 0.6f, 1, 0};
  Emitter still = emitter(KIND_GLOW, 0);
  still.color_a = {1, 1, 1, 1};
  still.color_b = {1, 1, 1, 1};
  still.size = {0.1f, 0.1f, -1, -1};
  // A life of 100 at both ends outlasts the few hundredths of a second the glow tests simulate, so
  // no particle dies during them.
  still.life = {100, 100, 0, 0};
  return {sparks, puffs, flames, still};
}

// Holds the GPU system and its C++ twin side by side. `twin` carries over from run to run just as
// the GPU ring does, so each `run` must advance both with the same step, bursts and emitters or
// later comparisons drift apart.
struct Rig {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  ov_gpu::Texture depth;
  ParticleSystem system;
  std::vector<Particle> twin = std::vector<Particle>(kCapacity);
  std::vector<std::uint32_t> twin_listed;

  Rig() {
    depth = gpu.device.create_texture({"depth", {kW, kH, 1}, 1, 1, ov_gpu::TextureFormat::Depth32Float,
                                       ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::TextureBinding});
    // The pass draws nothing; its clear alone fills the depth with the ground. The inner scope
    // destroys the pass before `finish` is called on the encoder.
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("ground");
    {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "ground",
           .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{
               depth.create_view(), ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, kGroundDepth}});
    }
    gpu.queue.submit({encoder.finish()});
    system = new_particles(gpu.device, gpu.queue, frame_view_layout(gpu.device), ov_gpu::TextureFormat::Rgba16Float,
                           ov_gpu::TextureFormat::Rgba16Float);
    system.emitter_table = table();
    // The table is uploaded once, here. The twin reads `emitter_table` at each run, so a test that
    // edits the table later must write the buffer again.
    gpu.queue.write_buffer(system.emitters, 0, std::as_bytes(std::span(system.emitter_table)));
    // `run` binds `step_group`, which is made with the targets, so this has to come before the
    // first run.
    attach_targets(system, gpu.device, make_targets(gpu.device, kW, kH, depth.create_view()));
  }

  // One run of the step shader as the frame records it, and of its twin, from origin `origin`.
  void run(float dt, std::array<double, 3> origin = {}) {
    system.dt += dt;
    // The copy is needed because the list is cleared below, while the twin still needs the bursts
    // after the GPU work is submitted.
    const std::vector<Burst> bursts = system.burst_list;
    // Must come before the list is cleared, as the step carries the burst count. It also sets the
    // system's emit count back to 0, so the code below reads that count from `step.screen[3]`.
    const Step step = take_step(system, kViewProj, kEye, origin, kW, kH);
    gpu.queue.write_buffer(system.step, 0, std::as_bytes(std::span(&step, 1)));
    if (!bursts.empty()) gpu.queue.write_buffer(system.bursts, 0, std::as_bytes(std::span(bursts)));
    system.burst_list.clear();
    // Six vertices for each listed particle and an instance count of 0, which the step shader
    // raises as it lists particles. Without this reset, the count would go on from the previous
    // run's.
    const std::array<std::uint32_t, 4> reset = {6, 0, 0, 0};
    gpu.queue.write_buffer(system.draw_args, 0, std::as_bytes(std::span(reset)));
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("particles");
    {
      ov_gpu::ComputePass pass = encoder.begin_compute_pass({"particles"});
      pass.set_bind_group(0, system.step_group);
      // Emission goes first, so particles born in this run are also moved and listed in it. The
      // twin keeps the same order.
      if (step.screen[3] > 0) {
        pass.set_pipeline(system.emit_pipeline);
        // Rounds up to whole groups of 64: 1000 particles take (1000 + 63) / 64 = 16 groups, or
        // 1024 threads, the last 24 with nothing to start.
        pass.dispatch_workgroups((static_cast<std::uint32_t>(step.screen[3]) + 63) / 64);
      }
      pass.set_pipeline(system.step_pipeline);
      // 32768 / 64 = 512 groups, one thread for each slot of the ring, living or dead.
      pass.dispatch_workgroups(kCapacity / 64);
    }
    gpu.queue.submit({encoder.finish()});
    if (step.screen[3] > 0) testing::twin_emit(twin, step, system.emitter_table, bursts);
    twin_listed = testing::twin_step(twin, step, [](int, int) { return kGroundDepth; });
  }

  std::vector<Particle> ring() {
    const auto bytes = ov_gpu::testing::read_buffer(gpu, system.particles, std::uint64_t{kCapacity} * sizeof(Particle));
    std::vector<Particle> out(kCapacity);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }

  // Takes the number of entries from the instance count, since what lies past it in the buffer is
  // not part of this run's list. The entries are sorted because GPU threads append in no fixed
  // order, while the expected lists ascend.
  std::vector<std::uint32_t> listed() {
    const auto args = ov_gpu::testing::read_buffer(gpu, system.draw_args, 16);
    std::array<std::uint32_t, 4> a{};
    std::memcpy(a.data(), args.data(), 16);
    EXPECT_EQ(a[0], 6u);
    const auto bytes = ov_gpu::testing::read_buffer(gpu, system.listed, std::uint64_t{kCapacity} * 4);
    std::vector<std::uint32_t> out(a[1]);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Age below lifetime. A slot that was never filled holds zeros, and 0 < 0 is false, so it counts
// as dead.
bool alive(const Particle& p) { return p.a[3] < p.b[3]; }

// Every float of every living particle within 1e-4 of the twin's, relative (absolute below 1); velocities
// within 1e-3, as lavapipe's sine is a little coarser than the C library's and the flutter feeds it.
void expect_twin(const std::vector<Particle>& got, const std::vector<Particle>& want) {
  // `reported` counts each float out of tolerance, but just the first ten are printed, so one
  // broken formula does not flood the log with thousands of lines. The final check on it still
  // fails the test.
  int reported = 0, compared = 0;
  for (std::uint32_t i = 0; i < kCapacity; ++i) {
    // A mismatch here returns from this function at once, as the floats of a dead slot would mean
    // nothing against a living one.
    ASSERT_EQ(alive(got[i]), alive(want[i])) << "slot " << i;
    if (!alive(want[i])) continue;
    ++compared;
    // A `Particle` is five vectors of four floats, 80 bytes, so float k is component k % 4 of
    // vector k / 4.
    const auto& g = reinterpret_cast<const std::array<float, 20>&>(got[i]);
    const auto& w = reinterpret_cast<const std::array<float, 20>&>(want[i]);
    for (int k = 0; k < 20; ++k) {
      // Float 19 is `e[3]`, which holds an integer's bits. As a float it would be a meaningless
      // tiny number that passes the tolerance, so the bits are compared exactly.
      if (k == 19) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(g[k]), std::bit_cast<std::uint32_t>(w[k])) << "kind and flags, slot " << i;
        continue;
      }
      // Floats 4 to 6 are the velocity in `b`. With the 1e-4 tolerance, a wanted 0.5 allows 1e-4
      // and a wanted 40 allows 4e-3.
      const float tolerance = (k >= 4 && k < 7) ? 1e-3f : 1e-4f;
      if (std::fabs(g[k] - w[k]) > tolerance * std::max(1.0f, std::fabs(w[k])) && reported++ < 10) {
        ADD_FAILURE() << "slot " << i << " float " << k << ": " << g[k] << " against " << w[k];
      }
    }
  }
  EXPECT_EQ(reported, 0);
  // Two empty rings would agree in all slots, so at least one living particle is required.
  EXPECT_GT(compared, 0);
}

TEST(ParticlesGpuTest, TheStepMatchesItsTwinAfterOneAndThirtyRuns) {
  Rig rig;
  // The ring starts at 0, so the sparks take slots 0 to 499, the puffs 500 to 799 and the flames
  // 800 to 999.
  queue_burst(rig.system, 0, 500, {0, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
  queue_burst(rig.system, 1, 300, {2, 0.5f, 1, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {0.8f, 0.9f, 1, 1});
  queue_burst(rig.system, 2, 200, {-3, 0.5f, -2, 0}, {0, 1, 0, 1}, {3, 0.5f, -2, 1.5f}, {1, 1, 1, 0.5f});
  rig.system.wind = {1.5f, 0, -0.5f};
  EXPECT_EQ(rig.system.emit_count, 1000u);
  rig.run(1.0f / 30);
  expect_twin(rig.ring(), rig.twin);
  EXPECT_EQ(rig.listed(), rig.twin_listed);
  EXPECT_EQ(rig.twin_listed.size(), 1000u);
  // Counting from 1 adds 29 runs to the one above, 30 in all, or one simulated second.
  for (int i = 1; i < 30; ++i) rig.run(1.0f / 30);
  const std::vector<Particle> ring = rig.ring();
  expect_twin(ring, rig.twin);
  EXPECT_EQ(rig.listed(), rig.twin_listed);
  // After a second the sparks have met the ground: some rest, some bounced; none is below it by more than the
  // landing band.
  int rested = 0;
  // These are the sparks' slots. Their shortest life is 1.5 s, so all of them are still alive
  // after one second.
  for (std::uint32_t i = 0; i < 500; ++i) {
    // The bits hold kind + flags × 16, so shifting by 4 drops the kind and leaves the flags.
    const std::uint32_t flags = std::bit_cast<std::uint32_t>(ring[i].e[3]) >> 4;
    if ((flags & FLAG_RESTED) != 0) {
      ++rested;
      EXPECT_EQ(ring[i].b[0], 0.0f);
    }
    EXPECT_GT(ring[i].a[1], -0.7f) << i;
  }
  EXPECT_GT(rested, 0);
  EXPECT_THAT(rig.gpu.errors(), IsEmpty());
}

TEST(ParticlesGpuTest, BurstsOfNothingEmitNothing) {
  Rig rig;
  // A burst of 0 still takes a place in the list but adds nothing to the emit count, so `run`
  // skips the emit dispatch altogether.
  queue_burst(rig.system, 3, 0, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
  EXPECT_EQ(rig.system.burst_list.size(), 1u);
  EXPECT_EQ(rig.system.emit_count, 0u);
  rig.run(0.1f);
  const std::vector<Particle> ring = rig.ring();
  EXPECT_TRUE(std::none_of(ring.begin(), ring.end(), alive));
  EXPECT_THAT(rig.listed(), IsEmpty());
  EXPECT_THAT(rig.gpu.errors(), IsEmpty());
}

TEST(ParticlesGpuTest, TheRingOverwritesItsOldestSlotsPastItsCapacity) {
  Rig rig;
  // Five runs of 8,000 still glows, each run's tint its own red.
  for (int run = 0; run < 5; ++run) {
    // 8,000 stays below the frame's limit of 8,192, so no particle is dropped. The glow's own
    // colour is white, which leaves the tint's red as the mark of the run.
    queue_burst(rig.system, 3, 8000, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 1},
                {0.1f * static_cast<float>(run + 1), 1, 1, 1});
    rig.run(0.01f);
  }
  // 40,000 − 32,768 = 7,232. The fifth run starts at slot 32,000, fills the last 768 slots and
  // goes on through slots 0 to 7,231, leaving 7,232 to 7,999 to the first run and 24,000 to 31,999
  // to the fourth.
  EXPECT_EQ(rig.system.ring, 40000u % kCapacity);
  const std::vector<Particle> ring = rig.ring();
  EXPECT_FLOAT_EQ(ring[0].c[0], 0.5f);
  EXPECT_FLOAT_EQ(ring[7231].c[0], 0.5f);
  EXPECT_FLOAT_EQ(ring[7232].c[0], 0.1f) << "the first run's slots past the wrap are still its own";
  EXPECT_FLOAT_EQ(ring[31999].c[0], 0.4f);
  EXPECT_FLOAT_EQ(ring[32000].c[0], 0.5f);
  EXPECT_THAT(rig.gpu.errors(), IsEmpty());
}

TEST(ParticlesGpuTest, At60MetresOnlyTheQuarterWithTheLowestSeedsIsListed) {
  Rig rig;
  // The eye is at y = 10 and the burst at y = −50, which makes the 60 metres.
  queue_burst(rig.system, 3, 4000, {0, -50, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
  rig.run(0.01f);
  const std::vector<Particle> ring = rig.ring();
  const std::vector<std::uint32_t> listed = rig.listed();
  std::vector<std::uint32_t> low_seeds;
  for (std::uint32_t i = 0; i < 4000; ++i) {
    if (ring[i].e[2] <= 0.25f) low_seeds.push_back(i);
  }
  EXPECT_EQ(listed, low_seeds);
  // A quarter of 4,000 is 1,000. For evenly spread seeds the standard deviation is about 27, so
  // 120 leaves ample room for chance.
  EXPECT_NEAR(static_cast<double>(listed.size()), 1000.0, 120.0);
  EXPECT_THAT(rig.gpu.errors(), IsEmpty());
}

TEST(ParticlesGpuTest, MovingTheOriginShiftsEveryLivingParticle) {
  Rig rig;
  queue_burst(rig.system, 3, 100, {1, 2, 3, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
  rig.run(0.01f, {0, 0, 0});
  const std::vector<Particle> before = rig.ring();
  // The shift is previous − current: 0 − 64 = −64 in x and 0 − (−64) = 64 in z. The burst count is
  // 0 because the first run cleared the list.
  const Step step = take_step(rig.system, kViewProj, kEye, {64, 0, -64}, kW, kH);
  EXPECT_EQ(step.shift, (Vec4{-64, 0, 64, 0}));
  // The call above already stored the new origin as the last one. Without putting the old one
  // back, the next run would see a shift of 0 and the particles would stay where they were.
  rig.system.last_origin = {0, 0, 0};
  rig.run(0.01f, {64, 0, -64});
  const std::vector<Particle> after = rig.ring();
  for (std::uint32_t i = 0; i < 100; ++i) {
    EXPECT_FLOAT_EQ(after[i].a[0], before[i].a[0] - 64) << i;
    EXPECT_FLOAT_EQ(after[i].a[1], before[i].a[1]) << i;
    EXPECT_FLOAT_EQ(after[i].a[2], before[i].a[2] + 64) << i;
  }
  expect_twin(after, rig.twin);
  EXPECT_THAT(rig.gpu.errors(), IsEmpty());
}

// Needs no GPU: queueing and stepping touch just the CPU fields, so a default `ParticleSystem` is
// enough.
TEST(ParticlesTest, StepsCarryTheClockTheOriginAndTheSeed) {
  ParticleSystem s;
  s.emitter_table = table();
  s.dt = 0.25f;
  s.wind = {1, 2, 3};
  queue_burst(s, 0, 10, {}, {}, {}, {});
  queue_burst(s, 1, 8190, {}, {}, {}, {});
  // After the first 10, there is room for 8192 − 10 = 8182 of the 8,190 asked for. Ring start and
  // first thread are both 10, since the two counters began at 0.
  EXPECT_EQ(s.burst_list[1].ids, (std::array<std::uint32_t, 4>{1, 10, 8182, 10})) << "the frame's 8,192 cap the count";
  const Step first = take_step(s, kViewProj, kEye, {5, 6, 7}, 320, 200);
  EXPECT_EQ(first.eye, (Vec4{0, 10, 0, 0.25f}));
  // The first step has no earlier origin to compare with, so the shift is 0 although the origin is
  // (5, 6, 7); w counts the two bursts.
  EXPECT_EQ(first.shift, (Vec4{0, 0, 0, 2}));
  EXPECT_EQ(first.screen, (Vec4{320, 200, kNear, 8192}));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(first.wind[3]), 0x9E3779B9u);
  EXPECT_EQ(s.dt, 0.0f);
  EXPECT_EQ(s.emit_count, 0u);
  // `take_step` leaves the burst list alone; whoever records the frame clears it, or the next step
  // would count the same bursts again.
  s.burst_list.clear();
  const Step second = take_step(s, kViewProj, kEye, {4, 6, 9}, 320, 200);
  // (5 − 4, 6 − 6, 7 − 9) = (1, 0, −2).
  EXPECT_EQ(second.shift, (Vec4{1, 0, -2, 0}));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(second.wind[3]), 0x9E3779B9u * 2u);
  // Never more bursts than the buffer holds, whatever is queued.
  for (std::uint32_t i = 0; i < kMaxBursts + 5; ++i) queue_burst(s, 0, 0, {}, {}, {}, {});
  EXPECT_EQ(s.burst_list.size(), kMaxBursts);
}

TEST(ParticlesTest, SmallerLevelsAverageEachBlockWithRounding) {
  struct Case {
    std::array<int, 4> block;
    int level;
  };
  // The cases sit around the rounding step: 0 + 0 + 0 + 1 + 2 = 3 gives 0, while one more gives 4
  // / 4 = 1. The near-white block sums to 1019 + 2 = 1021 and gives 255, which also needs a sum
  // wider than a byte.
  const Case cases[] = {{{1, 2, 3, 4}, 3}, {{0, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}, {{1, 1, 2, 2}, 2},
                        {{255, 255, 255, 254}, 255}, {{0, 0, 0, 2}, 1}};
  for (const Case& c : cases) {
    // Two channels: the block in the first, its reverse in the second.
    const std::vector<std::byte> texels = {std::byte(c.block[0]), std::byte(c.block[3]), std::byte(c.block[1]),
                                           std::byte(c.block[2]), std::byte(c.block[2]), std::byte(c.block[1]),
                                           std::byte(c.block[3]), std::byte(c.block[0])};
    const std::vector<std::byte> half = half_level(texels, 2, 2);
    ASSERT_EQ(half.size(), 2u);
    EXPECT_EQ(int(half[0]), c.level);
    EXPECT_EQ(int(half[1]), c.level);
  }
  // 256 × 256 texels, with one byte each for the puffs and two for the flames.
  EXPECT_EQ(puff_pixels().size(), 65'536u);
  EXPECT_EQ(flame_pixels().size(), 131'072u);
  // The puffs vanish at every cell's border.
  for (std::uint32_t k = 0; k < kPictureSide; ++k) {
    // Rows 0 and 127 are the first and last rows of the upper cells. A puff that did not fade to 0
    // there would show a hard edge.
    EXPECT_EQ(int(puff_pixels()[k]), 0);
    EXPECT_EQ(int(puff_pixels()[std::size_t{127} * kPictureSide + k]), 0);
  }
  // Row 64, column 64 is the middle of the first 128 × 128 cell, where the puff is nearly opaque.
  EXPECT_GT(int(puff_pixels()[std::size_t{64} * kPictureSide + 64]), 240);
}

}  // namespace
}  // namespace ov_render::particles
