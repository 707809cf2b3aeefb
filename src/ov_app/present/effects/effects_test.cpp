/*
 * Feeds hand-built requests, lamps, body views and simulation events to the effect sources and
 * checks the `EffectRequest`s that come back, then runs the hand-over and checks the bursts and
 * counters it leaves in the renderer's particle state. Most tests start from a fresh `Effects`,
 * whose request list, carries and generator state are shared by the sources, so a case sees just
 * its own output. Sources that emit at a rate need a time step first, either through `begin_frame`
 * or by setting `dt`. Kind numbers written as plain integers are indices into the table of
 * `particle_kinds()`, which two tests pin by value, so reordering that table breaks the event
 * tests as well.
 */
#include "ov_app/present/effects/effects.hpp"

#include "ov_app/present/effects/events.hpp"
#include "ov_app/present/effects/kinds.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_render/passes/particles/frame_particles.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/spell_events.hpp"
#include "ov_sim/records/use_events.hpp"
#include "ov_sim/records/wild_events.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

namespace ov_app::effects {
namespace {

// The effects' hand-in, then the renderer's prepare step over `particles`, as the frame sync runs them.
void hand_in(Effects& e, ov_render::particles::FrameParticles& particles, float share, std::array<double, 3> origin) {
  // The record starts empty and is filled by `hand_over`; `hand_particles` then turns it into
  // bursts. The record's lists belong to `e`, so both calls must finish while `e` is alive and
  // before its next hand-over.
  ov_render::particles::HandOver handed{.share = share, .record = std::nullopt};
  hand_over(e, handed, origin);
  ov_render::particles::hand_particles(particles, handed);
}


namespace pt = ov_render::particles;

// Checks the sum that turns a rate into whole particles: each call adds rate times `dt` to the
// emitter's carry, gives out the whole part and keeps the fraction. The carry survives just as
// long as the emitter is asked in consecutive frames.
TEST(EffectsRates, AccumulatorsCountWholeParticlesAndForgetIdleEmitters) {
  struct Case {
    const char* name;
    float rate;
    double dt;
    int frames;
    int every;  // the emitter runs every `every`-th frame
    std::uint32_t total;
  };
  // The second case runs 61 frames, not 60, because sixty float additions of 1/60 may end just
  // under one; 61/60 is past one with room to spare. In the third the emitter rests every other
  // frame, so `begin_frame` drops its carry and it never gets beyond 1/60. The last gives 200 ×
  // 0.1 = 20 in a single frame.
  const Case cases[] = {
      {"no time, no particles", 50.0f, 0.0, 10, 1, 0},
      {"one a second at 60 frames", 1.0f, 1.0 / 60.0, 61, 1, 1},
      {"skipping every other frame loses the carry", 1.0f, 1.0 / 60.0, 600, 2, 0},
      {"200 a second over a tenth", 200.0f, 0.1, 1, 1, 20},
  };
  for (const Case& c : cases) {
    Effects e;
    std::uint32_t total = 0;
    std::uint32_t largest = 0;
    for (int f = 0; f < c.frames; ++f) {
      begin_frame(e, c.dt);
      // The skip comes after `begin_frame`, so the frame still counts as one in which the emitter
      // was idle.
      if (f % c.every != 0) continue;
      const std::uint32_t n = rate_count(e, 7, 2, c.rate);
      total += n;
      largest = std::max(largest, n);
    }
    EXPECT_EQ(total, c.total) << c.name;
    if (c.total == 20) {
      EXPECT_EQ(largest, 20u) << "one request holds them all";
    }
  }
  // A paused clock keeps the carry of a running emitter.
  Effects e;
  // The halves are exact in binary, so 0.5 + 0 + 0.5 reaches exactly one on the third call. The
  // middle call adds nothing but stamps the emitter as used; without it the first half would be
  // forgotten and the last call would return 0.
  begin_frame(e, 0.5);
  EXPECT_EQ(rate_count(e, 1, 0, 1.0f), 0u);
  begin_frame(e, 0.0);
  EXPECT_EQ(rate_count(e, 1, 0, 1.0f), 0u);
  begin_frame(e, 0.5);
  EXPECT_EQ(rate_count(e, 1, 0, 1.0f), 1u);
}

// The doubles are compared exactly, since each follows from the integer state alone:
// 0xDC1B77AE0BF34DAD divided by 2^64 is 0.85979…, the first draw. A change to the shifts, the
// start value or the scaling shifts every random place and choice the sources make afterwards.
TEST(EffectsRates, GeneratorIsPinnedByItsFirstDraws) {
  std::uint64_t state = kRngStart;
  EXPECT_EQ(draw(state), 0.8597941207808165);
  EXPECT_EQ(state, 0xDC1B77AE0BF34DADu);
  EXPECT_EQ(draw(state), 0.39430133835633674);
  EXPECT_EQ(draw(state), 0.48058787404949177);
}

TEST(EffectsKinds, EveryKindCarriesTheFlagsOfItsRow) {
  // Lands 1, up-abs 2, line 4, even 8, drifts 32, point 64, by kind. Only the three night glows of the
  // woods (64 to 66) are drawn as points; the heart points (52) are plain glows.
  constexpr std::array<float, 68> kFlags = {
      0, 3, 3, 3, 2, 0, 8, 2, 0, 32, 0, 0, 0, 0, 32, 0, 4, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 0, 0, 0, 0, 8, 0, 0,
      1, 3, 8, 0, 0, 40, 32, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 32, 32, 64, 64, 64, 32};
  // The flags are bits added up and stored as a float in the fourth number of `count`. Kind 39
  // shows a mix: 40 is 8 + 32, even and drifting.
  const auto kinds = particle_kinds();
  ASSERT_EQ(kinds.size(), kFlags.size());
  for (std::size_t k = 0; k < kFlags.size(); ++k) EXPECT_EQ(kinds[k].count[3], kFlags[k]) << "kind " << k;
}

// Pins the table twice: a digest over every float catches a change anywhere, and nine full records
// show which values moved when the change touches one of them.
TEST(EffectsKinds, TableIsPinnedAndHoldsTheNamedRecords) {
  const auto kinds = particle_kinds();
  ASSERT_EQ(kinds.size(), 68u);
  // Nine vectors of four floats make 144 bytes a record, and 68 × 144 = 9,792. A field added to
  // the record changes this size before the digest is even reached.
  ASSERT_EQ(kinds.size_bytes(), 9792u);
  ov_base::testing::Digest d;
  for (const pt::Emitter& k : kinds) {
    // The digest depends on the order in which the numbers are fed, so this list has to keep the
    // field order as it stands; a reordering changes the value although the table is the same.
    for (const pt::Vec4* v : {&k.count, &k.color_a, &k.color_b, &k.size, &k.life, &k.motion, &k.place, &k.speed, &k.up}) {
      for (const float f : *v) d.number(f);
    }
  }
  EXPECT_EQ(d.value(), 18068690264566644773u) << d.value();
  struct Named {
    std::uint32_t kind;
    pt::Emitter record;
  };
  // The first two numbers of a record are its base count and the extra count that `strength`
  // scales: kind 4 starts 6 particles at strength 0 and 6 + 26 = 32 at strength 1.
  const Named named[] = {
      {0, {{1, 0, 1, 0}, {4, 2.6f, 0.8f, 1}, {4, 2.6f, 0.8f, 0}, {0.02f, 0.03f, 0, -1}, {0.15f, 0.4f, -12, 2}, {0, 0, 0, 0},
           {0, 0, 0, 3}, {7, 0, 1, 0}, {1.5f, 1.5f, 1, 0}}},
      {4, {{6, 26, 2, 2}, {0.55f, 0.65f, 0.72f, 1}, {0.8f, 0.88f, 0.92f, 0}, {0.03f, 0.07f, 0, -1}, {0.5f, 0.9f, -9.8f, 0},
           {0, 0, 0, 0}, {0.25f, 0, 0, 0.4f}, {2, 0, 0, 1}, {1.5f, 3.5f, 1, 0}}},
      {7, {{34, 0, 4, 2}, {1, 0.85f, 0.75f, 1}, {0.8f, 0.45f, 0.35f, 0}, {0.18f, 0.46f, 0.1f, 0.24f}, {0.2f, 0.55f, 1.5f, 5},
           {4, 0, 0, 0.22f}, {0, 0, 0, 1}, {6.5f, 0, 1, 0}, {0.4f, 0.8f, 0.8f, 0}}},
      {10, {{1, 0, 4, 0}, {1, 1, 1, 1}, {1, 0.86f, 0.8f, 0}, {0.28f, 0.5f, 0.1f, 0.18f}, {0.3f, 0.55f, 0, 1},
            {1.2f, 0, 0, 0.16f}, {0.2f, 0, 0.9f, 0.05f}, {0.05f, 0, 1, 0}, {0.5f, 1.1f, 0, 0}}},
      {24, {{1, 0, 0, 4}, {3.2f, 3, 1.6f, 1}, {3.2f, 3, 1.6f, 0}, {0.15f, 0.15f, 0.06f, 0.06f}, {0.28f, 0.38f, 0, 0},
            {0, 40, 40, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}}},
      {49, {{4, 6, 3, 0}, {0.42f, 0.37f, 0.3f, 0.45f}, {0.42f, 0.37f, 0.3f, 0}, {0.3f, 0.55f, 0.7f, 0.7f}, {0.5f, 0.8f, 0, 3},
            {0, 0, 0, 0}, {0.2f, 0.05f, 0.05f, 0.6f}, {1.6f, 0, 0, 1}, {0.3f, 0.6f, 0, 0}}},
      {61, {{1, 0, 3, 32}, {0.6f, 0.61f, 0.64f, 0.26f}, {0.74f, 0.74f, 0.76f, 0}, {0.35f, 0.5f, 1.7f, 2.5f},
            {5, 7.5f, 0.2f, 0.3f}, {0.25f, 0, 0, 0}, {0.12f, 0, 0, 0.6f}, {1, 1, 0.15f, 0}, {0.75f, 1, 0.3f, 0}}},
      {64, {{1, 0, 0, 64}, {1.3f, 2.4f, 0.45f, 1}, {1.8f, 2.6f, 0.5f, 0}, {0.05f, 0.07f, 0.04f, 0.06f}, {3.5f, 6, 0, 1.2f},
            {0.7f, 0.25f, 0.6f, 0}, {0, 0, 0, 0.1f}, {0.3f, 0, 1, 0}, {0, 0, 0.3f, 0}}},
      {67, {{1, 0, 2, 32}, {0.7f, 0.66f, 0.2f, 1}, {0.85f, 0.55f, 0.16f, 0}, {0.12f, 0.16f, 0, -1}, {7, 10, -0.35f, 1.4f},
            {1.1f, 0, 0, 0}, {0, 0, 0, 0.1f}, {0.3f, 0, 1, 0}, {0, 0, 0.2f, 0}}},
  };
  for (const Named& n : named) {
    // The comparison is by bytes, so 0 and -0 count as different. It works because the record is
    // made of floats without padding between them.
    EXPECT_EQ(std::memcmp(&kinds[n.kind], &n.record, sizeof(pt::Emitter)), 0) << "kind " << n.kind;
  }
}

// Copies burst `k` out of the raw storage the renderer keeps, which avoids reading that storage
// through a pointer of another type. `at` throws for an index past the end, so an absent burst
// fails the test instead of reading foreign memory.
pt::Burst burst_at(const ov_render::particles::FrameParticles& p, std::size_t k) {
  pt::Burst b;
  std::memcpy(&b, p.state.bursts.at(k).data(), sizeof b);
  return b;
}

// Checks how one request's particle count is settled: a named count is taken as it is, a count of
// 0 is worked out from the kind and the strength, and the share then thins the result.
TEST(EffectsHandOver, CountsThinningAndCaps) {
  struct Case {
    const char* name;
    std::uint32_t count;
    float strength;
    float fraction;
    std::uint32_t particles;
  };
  // The puff has 4 particles plus 6 times the strength, so 4 and 10. Thinning rounds 14 × 0.25 =
  // 3.5 up to 4 and lifts 1 × 0.25 to one, so that a small burst does not vanish. A share of 0 is
  // raised to 0.25, which leaves 2 of 8.
  const Case cases[] = {
      {"dust puff from its base count", 0, 0.0f, 1.0f, 4},
      {"dust puff with strength 1", 0, 1.0f, 1.0f, 10},
      {"a quarter of 14", 14, 0.0f, 0.25f, 4},
      {"never below one", 1, 0.0f, 0.25f, 1},
      {"thinning held at a quarter", 8, 0.0f, 0.0f, 2},
  };
  for (const Case& c : cases) {
    Effects e;
    ov_render::particles::FrameParticles p;
    EffectRequest r = request_at(kDustPuff, {1000.5, 20.0, -64.25});
    r.count = c.count;
    r.strength = c.strength;
    e.requests.push_back(r);
    hand_in(e, p, c.fraction, {960.0, 0.0, -128.0});
    ASSERT_EQ(p.state.bursts.size(), 1u) << c.name;
    const pt::Burst b = burst_at(p, 0);
    EXPECT_EQ(b.ids[2], c.particles) << c.name;
    EXPECT_EQ(p.state.emit_count, c.particles) << c.name;
    // Places are handed over relative to the origin: 1000.5 − 960 = 40.5 and −64.25 + 128 = 63.75.
    // This keeps the renderer's floats small and exact far from the world's middle.
    EXPECT_EQ(b.at[0], 40.5f);
    EXPECT_EQ(b.at[2], 63.75f);
    EXPECT_TRUE(e.requests.empty());
  }
}

// Three hand-ins on one particle state, each with the counters set by hand beforehand, because a
// hand-in adds to the frame's bursts and particles and does not reset them.
TEST(EffectsHandOver, DropsPastTheFrameCapsAndWrapsTheRing) {
  Effects e;
  ov_render::particles::FrameParticles p;
  // Kind 68 does not exist; 2,048 bursts fill the frame; the 2,049th is dropped.
  e.requests.push_back(request_at(68, {}));
  // With the unknown kind in front, 2,050 requests go in. That one takes no slot, so 2,048 sparks
  // still fit and just the last is lost.
  for (int k = 0; k < 2049; ++k) {
    EffectRequest r = request_at(kHitSparks, {});
    r.count = 1;
    e.requests.push_back(r);
  }
  hand_in(e, p, 1.0f, {});
  EXPECT_EQ(p.state.bursts.size(), 2048u);
  EXPECT_EQ(p.state.emit_count, 2048u);
  // The fourth id is the number of particles the frame held before this burst. With one particle
  // each, burst 2,047 starts at particle 2,047.
  EXPECT_EQ(burst_at(p, 2047).ids[3], 2047u);

  // 8,190 particles spawned: 9 more are dropped, a following 2 pass.
  p.state.bursts.clear();
  p.state.emit_count = 8190;
  p.ring = 32760;
  // 8,190 + 9 would pass 8,192, so that burst is dropped whole and not cut to the 2 that would
  // fit; the next one reaches 8,192 exactly and is let through. A full burst therefore does not
  // end the walk over the requests.
  for (const std::uint32_t n : {9u, 2u}) {
    EffectRequest r = request_at(kHitSparks, {});
    r.count = n;
    e.requests.push_back(r);
  }
  hand_in(e, p, 1.0f, {});
  ASSERT_EQ(p.state.bursts.size(), 1u);
  EXPECT_EQ(burst_at(p, 0).ids[2], 2u);
  // The dropped burst must not use up ring places either: the passing one starts at the untouched
  // 32,760 and moves the ring on by its own 2.
  EXPECT_EQ(burst_at(p, 0).ids[1], 32760u);
  EXPECT_EQ(burst_at(p, 0).ids[3], 8190u);
  EXPECT_EQ(p.ring, 32762u);

  // Two bursts of one frame take consecutive ring ranges across the wrap.
  p.state.bursts.clear();
  p.state.emit_count = 0;
  p.ring = 32766;
  for (const std::uint32_t n : {3u, 5u}) {
    EffectRequest r = request_at(kHitSparks, {});
    r.count = n;
    e.requests.push_back(r);
  }
  hand_in(e, p, 1.0f, {});
  // The ring has 32,768 places. The first burst starts at 32,766 and its 3 particles run over the
  // end, so the next starts at 32,769 − 32,768 = 1, and its 5 leave the ring at 6.
  EXPECT_EQ(burst_at(p, 0).ids[1], 32766u);
  EXPECT_EQ(burst_at(p, 1).ids[1], 1u);
  EXPECT_EQ(p.ring, 6u);
}

// Follows one request with a different value in each field through the hand-over, so that two
// swapped slots in the packed burst show up.
TEST(EffectsHandOver, KindsOnceTimeWindAndLife) {
  Effects e;
  ov_render::particles::FrameParticles p;
  e.pending_time = 0.25f;
  e.wind = {1.0f, 0.0f, -2.0f};
  EffectRequest r = request_at(kChimneySmoke, {5.0, 6.0, 7.0});
  r.count = 1;
  r.height = 2.0f;
  r.speed = 3.0f;
  r.rise = 4.0f;
  r.strength = 0.5f;
  r.dir = {0.0f, 1.0f, 0.0f};
  r.tint = {0.5f, 0.6f, 0.7f};
  r.to = {8.0, 9.0, 10.0};
  e.requests.push_back(r);
  hand_in(e, p, 1.0f, {});
  EXPECT_TRUE(e.kinds_sent);
  EXPECT_EQ(p.kinds.size(), 68u);
  EXPECT_FALSE(p.kinds_written);  // written by the frame once the system exists
  EXPECT_EQ(p.state.clock, 0.25);
  EXPECT_EQ(p.state.step_time, 0.25f);
  // The pending time has to be emptied once it is handed over, or the next hand-in would add the
  // same quarter second to the clock again.
  EXPECT_EQ(e.pending_time, 0.0f);
  EXPECT_EQ(p.state.wind, e.wind);
  EXPECT_DOUBLE_EQ(p.state.life_end, 0.25 + 8.0 + 0.1);
  const pt::Burst b = burst_at(p, 0);
  // The scales travel in the fourth number of each vector: strength 0.5 with the place, height 2
  // with the direction, speed 3 with the end point and rise 4 with the tint.
  EXPECT_EQ(b.at, (pt::Vec4{5, 6, 7, 0.5f}));
  EXPECT_EQ(b.dir, (pt::Vec4{0, 1, 0, 2}));
  EXPECT_EQ(b.to, (pt::Vec4{8, 9, 10, 3}));
  EXPECT_EQ(b.tint, (pt::Vec4{0.5f, 0.6f, 0.7f, 4}));
  EXPECT_EQ(b.ids[0], kChimneySmoke);
  // The kinds are not handed again.
  p.kinds_written = true;
  hand_in(e, p, 1.0f, {});
  EXPECT_TRUE(p.kinds_written);
}

TEST(EffectsSources, RunningDustOnDryDustyGroundOnly) {
  struct Case {
    double speed;
    double depth;
    std::uint8_t ground;
    bool dust;
  };
  // The cases stand on both sides of each condition: 4.5 m/s is already fast enough, a depth of
  // 0.1 stops the dust on ground 3 that gives it when dry, and kinds 5 and 16 are not dusty at any
  // speed tried.
  const Case cases[] = {{4.4, 0.0, 7, false}, {4.5, 0.0, 7, true}, {4.5, 0.0, 5, false}, {6.0, 0.1, 3, false},
                        {6.0, 0.0, 3, true},  {6.0, 0.0, 9, true}, {6.0, 0.0, 11, true}, {6.0, 0.0, 15, true},
                        {6.0, 0.0, 16, false}};
  for (const Case& c : cases) {
    Effects e;
    const GroundContact contact{{1.0, 2.0, 3.0}, c.speed};
    running_dust(
        e, std::span(&contact, 1), [&](double, double, double) { return c.depth; },
        [&](double, double) { return c.ground; });
    ASSERT_EQ(e.requests.size(), c.dust ? 1u : 0u) << c.speed << " " << int(c.ground);
    if (c.dust) {
      // Comparing with a plain `request_at` means every other field is at its default; the count
      // stays 0 and is worked out from the kind at the hand-over.
      EXPECT_EQ(e.requests[0], request_at(kStepDust, {1.0, 2.0, 3.0}));
    }
  }
}

TEST(EffectsSources, FiresBurnWithin55MetresAndShareDecimetreKeys) {
  lights::LightSet set;
  // Lamp 0 lies just inside the radius, lamp 1 exactly on it and so outside, and lamp 2 is near
  // but carries no flame. Lamps 3 and 4 are 4 cm apart and round to the same decimetre, −20.0 and
  // 5.0, which gives them one emitter key.
  set.lamps = {{54.9, 1.0, 0.0, true}, {0.0, 1.0, 55.0, true}, {10.0, 0.0, 10.0, false},
               {-20.01, 0.0, 5.02, true}, {-19.99, 0.0, 4.98, true}};
  for (std::uint32_t k = 0; k < set.lamps.size(); ++k) {
    // The lamps are looked up by chunk cell, so one that is in `lamps` but in no cell would not
    // burn. `containing` also picks the right cell for the pair at negative x.
    set.lamp_cells[ov_world::ChunkCoord::containing(set.lamps[k].x, set.lamps[k].z)].push_back(k);
  }
  Effects e;
  for (int f = 0; f < 60; ++f) {
    begin_frame(e, 1.0 / 60.0);
    fire_effects(e, set, 0.0, 0.0, f / 60.0);
  }
  // The candidates are scratch refilled on each call: after 60 frames there are still three, lamps
  // 0, 3 and 4. The flame sits 0.1 m above the lamp's own height.
  ASSERT_EQ(e.flame_candidates.size(), 3u);
  EXPECT_EQ(e.flame_candidates[0].first, 0u);
  EXPECT_EQ(e.flame_candidates[0].second, (std::array<double, 3>{54.9, 1.1, 0.0}));
  std::size_t at_first = 0, at_pair = 0;
  std::uint32_t sparks = 0;
  for (const EffectRequest& r : e.requests) {
    if (r.at[0] > 50.0) ++at_first;
    if (r.at[0] < 0.0) ++at_pair;
    if (r.kind == kFireSparks) sparks += r.count;
  }
  EXPECT_GT(at_first, 0u);
  EXPECT_GT(at_pair, 0u);
  // Lamp 0 at 6 sparks a second for one second, the two lamps of one decimetre on one shared carry at twice
  // that.
  EXPECT_GE(sparks, 16u);
  EXPECT_LE(sparks, 18u);
}

// A focus 10^12 m out, where the chunk cells saturate at the ends of their range: the walk over the cells
// around it ends, and a fire there still burns.
TEST(EffectsSources, AFocusAtTheEndsOfTheCellRangeLooksAtItsFewCellsAndEnds) {
  for (const std::array<double, 2> focus : {std::array<double, 2>{1.0e12, 0.0}, std::array<double, 2>{-1.0e12, 0.0},
                                            std::array<double, 2>{1.0e12, -1.0e12}, std::array<double, 2>{0.0, 1.0e12}}) {
    lights::LightSet set;
    // At 10^12 m doubles still lie about 0.0001 m apart, so the lamp really is 1 m from the focus.
    // A walk that failed to stop at the last cell would hang here instead of failing an
    // expectation.
    set.lamps = {{focus[0] + 1.0, 1.0, focus[1], true}};
    set.lamp_cells[ov_world::ChunkCoord::containing(set.lamps[0].x, set.lamps[0].z)].push_back(0);
    Effects e;
    begin_frame(e, 1.0 / 60.0);
    fire_effects(e, set, focus[0], focus[1], 0.0);
    EXPECT_EQ(e.flame_candidates.size(), 1u) << focus[0] << ", " << focus[1];
  }
}

// Checks the smoke over a day against the meal hours drawn for it, then a chimney without meals,
// then the wind.
TEST(EffectsSources, ChimneyHoursAndStillWind) {
  const auto [noon, evening] = meal_hours(3, 11);
  EXPECT_GE(noon, 12.15f);
  EXPECT_LT(noon, 12.55f);
  EXPECT_GE(evening, 18.35f);
  EXPECT_LT(evening, 18.95f);
  // Find a chimney id that is active on day 11.
  ChimneyLook meal{.id = 0, .wake = 6.0f, .bed = 22.5f, .meal = 3u, .first = false, .style = 0};
  while (chimney_smoke(meal, 12.0f, 11).intensity == 0.0f) ++meal.id;
  struct Case {
    float hour;
    float intensity;
    bool puffing;
  };
  // The values follow the day of a house that wakes at 6 and goes to bed at 22.5: a faint 0.12 at
  // night, 1.6 after waking, 1.0 between meals and 1.9 around them. The noon meal's smoke ends
  // between 0.54 and 0.56 h after its hour, while the evening's still runs at 0.69 h. The bed hour
  // itself already counts as night.
  const Case cases[] = {{5.0f, 0.12f, false},         {6.5f, 1.6f, true},          {9.0f, 1.0f, false},
                        {noon - 0.7f, 1.9f, true},    {noon + 0.54f, 1.9f, true},  {noon + 0.56f, 1.0f, false},
                        {evening + 0.69f, 1.9f, true}, {22.5f, 0.12f, false}};
  for (const Case& c : cases) {
    const ChimneySmoke s = chimney_smoke(meal, c.hour, 11);
    EXPECT_EQ(s.intensity, c.intensity) << c.hour;
    EXPECT_EQ(s.puffing, c.puffing) << c.hour;
  }
  // Keeps the id found above, so the chimney is one known to smoke on day 11. With style 1 and no
  // meal it gives a steady 1.4 at ten and drops to 0.08 by twenty, although the bed hour is still
  // 22.5.
  ChimneyLook works{.id = meal.id, .wake = 6.0f, .bed = 22.5f, .meal = std::nullopt, .first = true, .style = 1};
  EXPECT_EQ(chimney_smoke(works, 10.0f, 11).intensity, 1.4f);
  EXPECT_EQ(chimney_smoke(works, 20.0f, 11).intensity, 0.08f);
  // No bands and no base: no wind.
  EXPECT_EQ(wind_of({1.0f, 0.0f}, 0.0f, 0.0f, {}, 3.0, 4.0), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  const std::array<std::array<float, 3>, 1> band{{{0.0f, 5.0f, 0.5f}}};
  const std::array<float, 3> w = wind_of({0.0f, 2.0f}, 0.2f, 0.0f, band, 0.0, 0.0);
  // Worked out, 2.2 × (0.6 × 0.5 + 0.2) = 1.1. The direction is given with length 2 and the result
  // is not doubled, so just its heading counts.
  EXPECT_FLOAT_EQ(w[2], 2.2f * (0.6f * 0.5f + 0.2f));
  EXPECT_EQ(w[0], 0.0f);
}

}  // namespace
}  // namespace ov_app::effects

namespace ov_app::effects {
namespace {

namespace combat = ov_sim::systems::combat;

// Builds a body with the three fields the event sources look at here; heading, flags and the rest
// keep their defaults, and tests that need them set them afterwards.
ov_sim::view::EntityView view_of(std::uint32_t id, std::uint8_t kind, std::array<double, 3> pos) {
  ov_sim::view::EntityView v;
  v.id = id;
  v.kind = kind;
  v.pos = pos;
  return v;
}

// Checks the two requests of a landed blow, the burst of the struck body and the sparks, by force,
// by the mark and by what kind of body was hit.
TEST(EffectsEvents, BlowsByForceAndBodyClass) {
  struct Case {
    const char* name;
    double force;
    bool marked;
    std::uint32_t target;
    std::uint64_t first_kind;
    float first_strength;
    std::uint32_t sparks;
  };
  // Attacker 1 stands 1 m towards −x of the blow; 2 is a skeleton, 3 a person, 9 missing.
  const Case cases[] = {
      {"force 40 is heavy", 40.0, false, 3, 1, 1.0f, 10},
      {"39.9 is not", 39.9, false, 3, 1, 0.0f, 5},
      {"the flag makes it heavy", 10.0, true, 3, 1, 1.0f, 10},
      {"a missing target counts as a person", 10.0, false, 9, 1, 0.0f, 5},
      {"a skeleton gives grey chips", 45.0, false, 2, 2, 1.0f, 12},
  };
  const std::vector<ov_sim::view::EntityView> views{view_of(1, 0, {4.0, 0.0, 5.0}), view_of(2, 2, {5.0, 0.0, 5.0}),
                                                    view_of(3, 1, {5.0, 0.0, 5.0})};
  for (const Case& c : cases) {
    Effects e;
    const std::vector<ov_sim::events::Event> events{ov_sim::events::Event(
        combat::BlowLanded{.damage = c.force, .x = 5.0, .y = 1.2, .z = 5.0, .attacker = 1, .target = c.target, .marked = c.marked})};
    event_effects(e, events, views, 1);
    ASSERT_EQ(e.requests.size(), 2u) << c.name;
    EXPECT_EQ(e.requests[0].kind, c.first_kind) << c.name;
    EXPECT_EQ(e.requests[0].strength, c.first_strength) << c.name;
    // The direction runs level from the attacker to the blow, ignoring the 1.2 m between feet and
    // wound, and has length one. The burst starts 0.25 m back towards the attacker, 5 − 0.25 =
    // 4.75, so it is not hidden inside the body.
    EXPECT_EQ(e.requests[0].dir, (std::array<float, 3>{1.0f, 0.0f, 0.0f})) << c.name;
    EXPECT_EQ(e.requests[0].at, (std::array<double, 3>{4.75, 1.2, 5.0})) << c.name;
    EXPECT_EQ(e.requests[1].kind, kHitSparks);
    EXPECT_EQ(e.requests[1].count, c.sparks) << c.name;
  }
}

TEST(EffectsEvents, MissilesSplashesAndBolts) {
  Effects e;
  // Makes a hit from the surface code and the missile kind. The direction has length 4 on purpose
  // of no unit length being assumed by the caller, and no views are passed because a hit carries
  // its own place.
  const auto hit = [](std::uint8_t code, std::uint8_t kind) {
    return ov_sim::events::Event(combat::ProjectileHit{.x = 1.0, .y = 2.0, .z = 3.0, .dir_x = 0.0, .dir_y = 0.0, .dir_z = 4.0,
                                                       .code = code, .kind = kind});
  };
  // An arrow into water: a splash of strength 0.12; into surface 6: nothing; the same event twice: twice.
  const std::vector<ov_sim::events::Event> shots{hit(4, 0), hit(6, 0), hit(4, 0)};
  event_effects(e, shots, {}, 0);
  // Two requests for each water hit and none for surface 6. Equal events are not merged, and the
  // repeated splash matches the first in every field.
  ASSERT_EQ(e.requests.size(), 4u);
  EXPECT_EQ(e.requests[0].kind, kSplashDrops);
  EXPECT_EQ(e.requests[0].strength, 0.12f);
  EXPECT_FLOAT_EQ(e.requests[0].speed, 0.62f);
  EXPECT_DOUBLE_EQ(e.requests[0].at[1], 2.02);
  EXPECT_EQ(e.requests[1].kind, kSplashRing);
  EXPECT_EQ(e.requests[2], e.requests[0]);

  // An ice shard on the ground: the ice presenter's shatter first, then its five bursts.
  e.requests.clear();
  event_effects(e, std::vector<ov_sim::events::Event>{hit(1, 2)}, {}, 0);
  ASSERT_EQ(e.ice_requests.size(), 1u);
  EXPECT_EQ(e.ice_requests[0].kind, IceKind::Shatter);
  EXPECT_EQ(e.ice_requests[0].at, (std::array<double, 3>{1.0, 2.0, 3.0}));
  EXPECT_EQ(e.requests.size(), 5u);

  struct Bolt {
    double length;
    std::size_t segments;
  };
  // The number of pieces grows with the length but is held between 4 and 16: 1 m and 2 m both get
  // 4, 10 m gets 16, and 3.2 m falls in between with 5.
  for (const Bolt b : {Bolt{1.0, 4}, Bolt{10.0, 16}, Bolt{2.0, 4}, Bolt{3.2, 5}}) {
    Effects f;
    const std::array<double, 3> from{10.0, 1.0, 10.0}, to{10.0 + b.length, 1.0, 10.0};
    bolt(f, from, to);
    std::size_t cores = 0;
    std::array<double, 3> last{};
    for (const EffectRequest& r : f.requests) {
      // Kind 24 is a line kind, whose particles spread from `at` to `to`; the bolt's core is a
      // chain of such lines. The first must start at `from` and the last end exactly at `to`,
      // however the points between are moved.
      if (r.kind != 24) continue;
      ++cores;
      EXPECT_GE(r.count, 2u);
      last = r.to;
    }
    EXPECT_EQ(cores, b.segments) << b.length;
    EXPECT_EQ(last, to) << "the last point is the end";
    EXPECT_EQ(f.requests.back().kind, kHitSparks);
    // The closing sparks come last in the list, after all the pieces and whatever accompanies
    // them.
    EXPECT_EQ(f.requests.back().count, 14u);
    EXPECT_EQ(f.requests.front().at, from);
  }
}

TEST(EffectsEvents, AnimalsHeartsAndHealing) {
  namespace items = ov_sim::systems::items;
  namespace life = ov_sim::systems::life;
  using ov_sim::events::Event;
  // The player 1 at the middle, 2 two metres along +x.
  const std::vector<ov_sim::view::EntityView> views{view_of(1, 0, {0.0, 0.0, 0.0}), view_of(2, 1, {2.0, 0.0, 0.0})};
  struct Case {
    const char* name;
    Event event;
    std::vector<std::uint64_t> kinds;
  };
  // A heart is 22 points of kind 52 along its outline followed by one glow of kind 53, so 23
  // requests for a body.
  std::vector<std::uint64_t> two_hearts(22, 52);
  two_hearts.push_back(53);
  two_hearts.insert(two_hearts.end(), two_hearts.begin(), two_hearts.end());
  // The order of the kinds is part of the check. Healing picks its kind by whether the target is
  // the player, given as the last argument of `event_effects`, and an amount of 0 gives nothing;
  // of the startled animals tried, the bird makes a burst and the rabbit none.
  const Case cases[] = {
      {"an animal struck", Event(combat::AnimalHit{.damage = 30.0, .x = 4.0, .attacker = 1, .kind = 3}), {45}},
      {"a beast struck", Event(combat::BeastHit{.damage = 10.0, .x = 4.0, .attacker = 1}), {45}},
      {"a deer killed", Event(combat::WildKilled{.x = 4.0, .killer = 1, .kind = 1}), {49, 45}},
      {"a bird startled", Event(life::WildStartled{.kind = life::WildKind{3}}), {46}},
      {"a rabbit startled: nothing", Event(life::WildStartled{.kind = life::WildKind{1}}), {}},
      {"partners tended", Event(items::PartnersTended{.player = 1, .partner = 2}), two_hearts},
      {"the player healed", Event(ov_sim::systems::player::Healed{.amount = 30.0, .target = 1}), {30}},
      {"another healed", Event(ov_sim::systems::player::Healed{.amount = 5.0, .target = 2}), {29}},
      {"nothing healed", Event(ov_sim::systems::player::Healed{.amount = 0.0, .target = 2}), {}},
  };
  for (const Case& c : cases) {
    Effects e;
    event_effects(e, std::vector<Event>{c.event}, views, 1);
    std::vector<std::uint64_t> kinds;
    for (const EffectRequest& r : e.requests) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }
  // Blood is thrown away from the attacker, strong from a force of 25, in the animal's colour.
  Effects hit;
  // The two damages stand on either side of the limit: 25 gives strength 1 and 24.9 gives 0. The
  // attacker is at x = 0 and the wound at 4, so the burst starts 0.15 m nearer to the attacker, at
  // 3.85, and flies along +x.
  event_effects(hit, std::vector<Event>{Event(combat::AnimalHit{.damage = 25.0, .x = 4.0, .attacker = 1, .kind = 3}),
                                        Event(combat::BeastHit{.damage = 24.9, .x = 4.0, .attacker = 1})},
                views, 1);
  ASSERT_EQ(hit.requests.size(), 2u);
  EXPECT_EQ(hit.requests[0].at, (std::array<double, 3>{3.85, 0.0, 0.0}));
  EXPECT_EQ(hit.requests[0].dir, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(hit.requests[0].strength, 1.0f);
  EXPECT_EQ(hit.requests[0].tint, (std::array<float, 3>{0.08f, 0.08f, 0.1f}));
  EXPECT_EQ(hit.requests[1].strength, 0.0f);
  EXPECT_EQ(hit.requests[1].tint, (std::array<float, 3>{0.62f, 0.55f, 0.45f}));
  // A heart sits 2 m over its body, drawn across the way to the other: its tip straight below the glow.
  Effects hearts;
  // Partner 9 has no view, so a single heart is made, over the player, and it needs a fallback
  // direction because there is no way to the other to stand across.
  event_effects(hearts, std::vector<Event>{Event(items::PartnersTended{.player = 1, .partner = 9})}, views, 1);
  ASSERT_EQ(hearts.requests.size(), 23u);
  EXPECT_EQ(hearts.requests[22].at, (std::array<double, 3>{0.0, 2.0, 0.0}));
  EXPECT_NEAR(hearts.requests[11].at[0], 0.0, 1e-12);  // t = π: the tip
  // Point 11 of 22 is half way round. The usual heart curve, 13 cos t − 5 cos 2t − 2 cos 3t − cos
  // 4t, gives −13 − 5 + 2 − 1 = −17 there, and at 0.0125 m a unit the tip is 0.2125 m below the
  // middle.
  EXPECT_NEAR(hearts.requests[11].at[1], 2.0 - 0.0125 * 17.0, 1e-12);
  EXPECT_NEAR(hearts.requests[5].at[2], 0.0, 1e-12);  // a missing partner: drawn along x
}

TEST(EffectsEvents, GuardsLandingsHorsesAndFinds) {
  namespace horse = ov_sim::systems::horse;
  namespace items = ov_sim::systems::items;
  using ov_sim::events::Event;
  // The player 1 faces 2 along +x; 3 stands alone facing −z (heading 0).
  const std::vector<ov_sim::view::EntityView> views{view_of(1, 0, {0.0, 0.0, 0.0}), view_of(2, 1, {2.0, 0.0, 0.0}),
                                                    view_of(3, 1, {10.0, 0.0, 10.0})};
  struct Case {
    const char* name;
    Event event;
    std::vector<std::uint64_t> kinds;
    // Zero means that the count is not checked, as for the trampling and the cases that leave it
    // out.
    std::uint32_t first_count = 0;
  };
  // A parry gives 26 sparks when the player makes it and 20 when another does. Landing at 6 m/s
  // raises dust and at 4 m/s does not, and a rider leaves dust when thrown but not when stepping
  // down. The icy shatter lists five kinds in a fixed order, the fiery one just kind 40.
  const Case cases[] = {
      {"a block: 8 white sparks", Event(combat::BlowBlocked{.defender = 1, .attacker = 2}), {0}, 8},
      {"the player's parry", Event(combat::BlowParried{.defender = 1, .attacker = 2}), {0}, 26},
      {"another's parry", Event(combat::BlowParried{.defender = 2, .attacker = 1}), {0}, 20},
      {"the player's guard broken", Event(combat::GuardBroken{.defender = 1, .attacker = 2}), {0}, 14},
      {"a missing defender: nothing", Event(combat::GuardBroken{.defender = 9, .attacker = 2}), {}},
      {"a hard landing", Event(ov_sim::systems::collision::Landed{.speed = 6.0, .id = 3}), {49}},
      {"a soft landing", Event(ov_sim::systems::collision::Landed{.speed = 4.0, .id = 3}), {}},
      {"a dodge", Event(horse::Dodged{.player = 3}), {49}},
      {"a rider thrown", Event(horse::Dismounted{.rider = 3, .horse = 2, .thrown = true}), {49}},
      {"a rider stepping down", Event(horse::Dismounted{.rider = 3, .horse = 2, .thrown = false}), {}},
      {"a trampling", Event(horse::HorseTrampled{.horse = 2, .target = 3}), {2, 0}, 0},
      {"a fiery shatter", Event(combat::FoeShattered{.x = 1.0, .y = 0.0, .z = 1.0, .foe = 3, .fire = true}), {40}, 14},
      {"an icy shatter", Event(combat::FoeShattered{.x = 1.0, .y = 0.0, .z = 1.0, .foe = 3, .fire = false}),
       {37, 43, 44, 38, 39}},
      {"a swing into stone", Event(combat::SwingImpact{.x = 1.0, .y = 0.0, .z = 0.0, .player = 1, .code = 2}), {3, 0}, 4},
      {"a chest", Event(items::ChestOpened{.x = 0.0, .y = 0.0, .z = 0.0}), {47, 48, 49}},
  };
  for (const Case& c : cases) {
    Effects e;
    event_effects(e, std::vector<Event>{c.event}, views, 1);
    std::vector<std::uint64_t> kinds;
    for (const EffectRequest& r : e.requests) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
    if (!e.requests.empty() && c.first_count != 0) {
      EXPECT_EQ(e.requests[0].count, c.first_count) << c.name;
    }
  }
  // The sparks of a guard sit 0.75 m towards the other body at 1.3 m; a lone body's towards its facing.
  Effects e;
  event_effects(e, std::vector<Event>{Event(combat::BlowBlocked{.defender = 1, .attacker = 2}),
                                      Event(combat::BlowBlocked{.defender = 3, .attacker = 9})},
                views, 1);
  ASSERT_EQ(e.requests.size(), 2u);
  // Body 2 lies along +x, which puts the first sparks at x = 0.75. Attacker 9 has no view, so body
  // 3 falls back on heading 0, which faces −z, and its sparks sit at z = 9.25.
  EXPECT_EQ(e.requests[0].at, (std::array<double, 3>{0.75, 1.3, 0.0}));
  EXPECT_EQ(e.requests[1].at, (std::array<double, 3>{10.0, 1.3, 10.0 - 0.75}));
  // A landing's dust grows with the speed up to 8 m/s; an icy shatter also clears the body's ice.
  Effects landing;
  event_effects(landing, std::vector<Event>{Event(ov_sim::systems::collision::Landed{.speed = 6.0, .id = 3})}, views, 1);
  // The strength is 6 / 8 = 0.75, and the speed scale fits 1 + 0.5 × 0.75 = 1.375.
  EXPECT_FLOAT_EQ(landing.requests[0].strength, 0.75f);
  EXPECT_FLOAT_EQ(landing.requests[0].speed, 1.375f);
  Effects icy;
  event_effects(icy, std::vector<Event>{Event(combat::FoeShattered{.x = 1.0, .y = 0.0, .z = 1.0, .foe = 3})}, views, 1);
  // `fire` is left at its default here, which counts as icy. The shatter comes before the
  // clearing; the first goes by place, the second by the body's id.
  ASSERT_EQ(icy.ice_requests.size(), 2u);
  EXPECT_EQ(icy.ice_requests[0].kind, IceKind::Shatter);
  EXPECT_EQ(icy.ice_requests[1].kind, IceKind::Clear);
  EXPECT_EQ(icy.ice_requests[1].body, 3u);
}

TEST(EffectsSources, BurningAndChilledBodies) {
  Effects e;
  // Sets the step directly in place of `begin_frame`. The emitters are new and start without a
  // carry, so each count is simply rate × 0.5.
  e.dt = 0.5f;
  ov_sim::view::EntityView burning = view_of(4, 4, {1.0, 2.0, 3.0});
  burning.foe_flags = {1, 0, 0, 0};
  ov_sim::view::EntityView chilled = view_of(5, 1, {6.0, 0.0, 0.0});
  chilled.foe_flags = {0, 1, 0, 0};
  ov_sim::view::EntityView frozen = view_of(6, 1, {7.0, 0.0, 0.0});
  frozen.foe_flags = {0, 0, 1, 0};
  const std::vector<ov_sim::view::EntityView> views{burning, chilled, frozen, view_of(7, 1, {})};
  body_effects(e, views);
  std::vector<std::uint64_t> kinds;
  for (const EffectRequest& r : e.requests) kinds.push_back(r.kind);
  // The burning body gives flames, sparks and smoke in that order; the chilled and the frozen one
  // give the same two frost kinds, and body 7 without flags gives nothing.
  EXPECT_EQ(kinds, (std::vector<std::uint64_t>{10, 8, 14, 41, 42, 41, 42}));
  ASSERT_EQ(e.requests.size(), 7u);
  EXPECT_EQ(e.requests[0].count, 32u) << "64 flames a second for half a second";
  EXPECT_FLOAT_EQ(e.requests[0].height, 1.8f);
  EXPECT_EQ(e.requests[1].count, 3u);
  EXPECT_EQ(e.requests[1].speed, 0.5f);
  // The sparks start at a random height between the feet at 2.0 and the top at 2.0 + 1.8, so the
  // check is a range; the smoke below has a fixed place at 0.7 of the height.
  EXPECT_GE(e.requests[1].at[1], 2.0);
  EXPECT_LE(e.requests[1].at[1], 3.8);
  // The height is a float widened to double, and 1.8f is not quite 1.8; the cast repeats that
  // widening so that the sums agree.
  EXPECT_DOUBLE_EQ(e.requests[2].at[1], 2.0 + 0.7 * static_cast<double>(1.8f));
  EXPECT_EQ(e.requests[3].count, 2u);
  EXPECT_FLOAT_EQ(e.requests[3].height, 1.7f);
}

// The wild animals burn and freeze as the beings do, through the frame's step, by their view's flags: a fire
// bolt's burn on a wild animal is its bleeding (`flag_a`), an ice shard's chill its limp (`flag_b`); a deer
// (species 1) stands 1.3 m, any other animal 0.4 m.
TEST(EffectsSources, BurningAndChilledWildAnimalsThroughTheFrame) {
  ov_ecs::World world;
  init(world);
  // `sync_effects` reads the animals from the simulation host's current state, so the host has to
  // be in the world, next to the `Effects` that `init` inserted, before the step runs.
  world.insert_resource(play::sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
  world.resource_mut<play::sim_host::SimHost>().current.wildlife = {
      {.pos = {10.0, 0.0, 0.0}, .id = 900, .species = 0, .flag_a = 1},
      {.pos = {20.0, 0.0, 0.0}, .id = 901, .species = 1, .flag_b = 1},
      {.pos = {30.0, 0.0, 0.0}, .id = 902, .species = 1, .flag_a = 1, .flag_b = 1},
      {.pos = {40.0, 0.0, 0.0}, .id = 903, .species = 1}};
  sync_effects(world, 0.5, true);
  std::vector<std::pair<double, std::uint64_t>> seen;
  const Effects& e = world.resource<Effects>();
  for (const EffectRequest& r : e.requests) {
    // The step runs the other sources too, and the animals stand at x = 10 and beyond so that
    // their requests can be told apart from those near the origin by place alone.
    if (r.at[0] >= 5.0) seen.emplace_back(r.at[0], r.kind);
  }
  ASSERT_EQ(seen, (std::vector<std::pair<double, std::uint64_t>>{
                      {10.0, 11}, {10.0, 8}, {10.0, 14}, {20.0, 41}, {20.0, 42}, {30.0, 10}, {30.0, 8}, {30.0, 14},
                      {30.0, 41}, {30.0, 42}}));
  // Assumes that the request exists, as there is no answer for a miss. The assertion on `seen`
  // above stops the test first if a looked-up pair is absent.
  const auto find = [&](double x, std::uint64_t kind) {
    return *std::find_if(e.requests.begin(), e.requests.end(),
                         [&](const EffectRequest& r) { return r.at[0] == x && r.kind == kind; });
  };
  // 30 × 0.5 = 15. The small animal burns with kind 11, where the deer has kind 10 at 64 × 0.5 =
  // 32.
  EXPECT_EQ(find(10.0, 11).count, 15u) << "small flames at 30 a second on a rabbit";
  EXPECT_FLOAT_EQ(find(10.0, 11).height, 0.4f);
  EXPECT_DOUBLE_EQ(find(10.0, 14).at[1], 0.7 * static_cast<double>(0.4f));
  EXPECT_FLOAT_EQ(find(20.0, 41).height, 1.3f);
  EXPECT_EQ(find(30.0, 10).count, 32u) << "a deer's flames at 64 a second";
}

}  // namespace
}  // namespace ov_app::effects
