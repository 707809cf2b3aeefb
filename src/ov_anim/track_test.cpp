#include "ov_anim/track.hpp"

#include "ov_anim/rig.hpp"
#include "ov_anim/testing/people_set.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_anim::track {
namespace {

// One bone, and clips that turn it from 0 to `to` about x.
const Rig& one_bone() {
  static const Rig rig(std::vector<BoneDef>{{"arm", std::nullopt, {0, 1, 0}, 0}});
  return rig;
}

Clip turning(std::string name, float duration, std::uint8_t looping, float to, std::vector<ClipEvent> events = {}) {
  ClipDef def;
  def.name = std::move(name);
  def.duration = duration;
  def.looping = looping;
  def.events = std::move(events);
  def.keys = {{{{"arm", std::array<float, 3>{0, 0, 0}, {}, {}}}, 0.0f, 4},
              {{{"arm", std::array<float, 3>{to, 0, 0}, {}, {}}}, duration, 4}};
  return build_clip(one_bone().bones, def);
}

ActivityVariant variant(std::uint16_t clip, float weight, bool repeatable) {
  ActivityVariant v;
  v.clip = clip;
  v.weight = weight;
  v.repeatable = repeatable ? 1 : 0;
  return v;
}

// Clips: 0 "loop" (1 s, looping, a cue at 0), 1 "a" (1 s), 2 "b" (1 s), 3 "intro" (0.5 s), 4 "outro" (0.5 s),
// 5 "short" (0.8 s, looping). Activities: 0 "single" (one looping variant), 1 "pair" (a, b; b not repeatable),
// 2 "framed" (intro, a, outro), 3 "wave" (hold, a), 4 "other" (b), 5 "third" (short).
ActivitySet fixture() {
  ActivitySet set;
  set.clips = {turning("loop", 1.0f, 1, 0.5f, {{0.0f, "tick"}}),
               turning("a", 1.0f, 0, 0.4f),
               turning("b", 1.0f, 0, -0.4f),
               turning("intro", 0.5f, 0, 0.2f),
               turning("outro", 0.5f, 0, -0.2f),
               turning("short", 0.8f, 1, 0.3f)};
  const auto activity = [](std::string name, std::vector<ActivityVariant> variants) {
    Activity a;
    a.name = std::move(name);
    a.variants = std::move(variants);
    a.blend = 0.2f;
    return a;
  };
  set.activities.push_back(activity("single", {variant(0, 1, true)}));
  set.activities.push_back(activity("pair", {variant(1, 1, true), variant(2, 3, false)}));
  Activity framed = activity("framed", {variant(1, 1, true)});
  framed.intro = 3;
  framed.outro = 4;
  set.activities.push_back(framed);
  Activity wave = activity("wave", {variant(1, 1, false)});
  wave.hold = 1;
  set.activities.push_back(wave);
  set.activities.push_back(activity("other", {variant(2, 1, true)}));
  set.activities.push_back(activity("third", {variant(5, 1, true)}));
  return set;
}

TEST(Track, DrawsAreHashesOfSeedCounterAndConstant) {
  const struct {
    std::uint32_t seed, counter, constant;
    double want;
  } cases[] = {{7, 0, kDrawVariant, 1150964706.0 / 4294967296.0},
               {7, 3, kDrawSpeed, 3489409095.0 / 4294967296.0},
               {123456, 1, kDrawAlternative, 916864802.0 / 4294967296.0},
               {0, 0, kDrawRepeats, 2657694426.0 / 4294967296.0}};
  for (const auto& c : cases) EXPECT_EQ(draw(c.seed, c.counter, c.constant), c.want) << c.seed << " " << c.counter;
}

TEST(Track, ChoosingTheSameActivityIsIgnoredUnlessItHolds) {
  const ActivitySet set = fixture();
  Track t = Track::make(1, 9, 0);
  t.choose(set, 0, false, 0);
  t.update(set, 0.3f, 1, false, 0);
  t.choose(set, 0, false, 0);
  EXPECT_FLOAT_EQ(t.playing->time, 0.3f);
  EXPECT_EQ(t.pick_counter, 1u);

  t.choose(set, 3, false, 0);
  t.update(set, 0.5f, 1, false, 0);
  t.choose(set, 3, false, 0);
  EXPECT_FLOAT_EQ(t.playing->time, 0.0f);
  EXPECT_EQ(t.activity, std::optional<std::uint16_t>(3));
  // Played to its end, the held activity is finished and stays on its clip.
  t.update(set, 1.2f, 1, false, 0);
  EXPECT_EQ(t.finished, 1);
  EXPECT_EQ(t.playing->clip, 1);
}

TEST(Track, TheSecondOfTwoRequestsDuringAnOutroStartsWhenItEnds) {
  const ActivitySet set = fixture();
  Track t = Track::make(1, 3, 0);
  t.choose(set, 2, false, 0);
  EXPECT_EQ(t.stage, 0);
  EXPECT_EQ(t.playing->clip, 3);
  t.update(set, 0.5f, 1, false, 0);  // the intro ends, the main clip follows
  EXPECT_EQ(t.stage, 1);
  EXPECT_EQ(t.playing->clip, 1);
  t.choose(set, 4, false, 0);
  EXPECT_EQ(t.stage, 2);
  EXPECT_EQ(t.playing->clip, 4);
  t.choose(set, 5, false, 0);
  EXPECT_EQ(t.pending, std::optional<std::uint16_t>(5));
  t.update(set, 0.5f, 1, false, 0);
  EXPECT_EQ(t.activity, std::optional<std::uint16_t>(5));
  EXPECT_EQ(t.playing->clip, 5);
  EXPECT_FALSE(t.pending.has_value());
  EXPECT_EQ(t.stage, 1);
}

TEST(Track, OneLoopingVariantRestartsAtItsEndTwoCrossfadeEarly) {
  const ActivitySet set = fixture();
  Track single = Track::make(1, 1, 0);
  single.choose(set, 0, false, 0);
  single.update(set, 0.95f, 1, false, 0);
  EXPECT_EQ(single.pick_counter, 1u);  // within the lead, but a single looping variant waits for its end
  single.update(set, 0.1f, 1, false, 0);
  EXPECT_EQ(single.pick_counter, 2u);
  EXPECT_FLOAT_EQ(single.progress, 1.0f);
  EXPECT_NEAR(single.playing->time, 0.05f, 1e-6);  // the time past the end carries over

  // Two variants: the next is picked rate × blend × speed before the end and fades in over the blend.
  Track pair = Track::make(1, 1, 0);
  pair.choose(set, 1, false, 0);
  const float speed = pair.playing->speed;
  const float lead = 1.5f * 0.2f * speed;
  pair.update(set, (1.0f - lead) / (1.5f * speed) - 0.01f, 1.5f, false, 0);
  EXPECT_EQ(pair.pick_counter, 1u);
  pair.update(set, 0.02f, 1.5f, false, 0);
  EXPECT_EQ(pair.pick_counter, 2u);
  EXPECT_LT(pair.progress, 1.0f);
  EXPECT_FLOAT_EQ(pair.blend_time, 0.2f);
}

TEST(Track, ANonRepeatableVariantNeverFollowsItself) {
  const ActivitySet set = fixture();
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    Track t = Track::make(1, seed, 0);
    t.choose(set, 1, false, 0);
    std::size_t last = *t.last_pick;
    int b_picks = 0;
    for (int i = 0; i < 40; ++i) {
      t.pick(set, 0.1f);
      if (last == 1) {
        EXPECT_EQ(*t.last_pick, 0u) << seed;
      }
      b_picks += *t.last_pick == 1 ? 1 : 0;
      last = *t.last_pick;
    }
    EXPECT_GT(b_picks, 0) << seed;
  }
  // A single non-repeatable variant is picked every time.
  Track wave = Track::make(1, 5, 0);
  wave.choose(set, 3, false, 0);
  wave.pick(set, 0.1f);
  EXPECT_EQ(wave.last_pick, std::optional<std::size_t>(0));
}

TEST(Track, ACueAtZeroIsReportedOncePerCycle) {
  const ActivitySet set = fixture();
  Track t = Track::make(1, 2, 0);
  t.choose(set, 0, false, 0);
  int ticks = 0;
  for (int frame = 0; frame < 250; ++frame) {  // 2.5 s at 0.01 s: cycles from 0, 1 and 2 s
    t.update(set, 0.01f, 1, false, 0);
    for (const std::string_view e : t.events) ticks += e == "tick" ? 1 : 0;
  }
  EXPECT_EQ(ticks, 3);
}

TEST(Track, APhaseLocksALoopingClip) {
  const ActivitySet set = fixture();
  Track t = Track::make(1, 2, 0);
  t.choose(set, 5, false, 0);
  t.update(set, 0.01f, 1, true, 2.25f);
  EXPECT_NEAR(t.playing->time, 0.2f, 1e-6);
}

TEST(StepCycle, RungsAndTheMendedLadders) {
  const RungCycle c = step_cycle(0, 3.2f, 0, 1.6f);
  EXPECT_FLOAT_EQ(c.limbs[0].first, 0);
  EXPECT_FLOAT_EQ(c.limbs[1].first, 0);
  EXPECT_NEAR(c.limbs[2].first, 1.28f, 1e-6);
  EXPECT_NEAR(c.limbs[3].first, 0.96f, 1e-6);
  for (const auto& [at, lift] : c.limbs) EXPECT_EQ(lift, 0.0f);

  // Mid-step the moving foot lifts by sin(πu).
  const RungCycle mid = step_cycle(0.32f * 2.4f, 3.2f, 0, 1.6f);
  EXPECT_GT(mid.limbs[0].second, 0.0f);

  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float position, length, offset, reach;
  } broken[] = {{1, 0, 0, 1.6f},    {1, -2, 0, 1.6f},   {1, kNaN, 0, 1.6f}, {1, kInf, 0, 1.6f},
                {kNaN, 3, 0, 1.6f}, {1, 3, kInf, 1.6f}, {1, 3, 0, kNaN}};
  for (const auto& b : broken) {
    const RungCycle z = step_cycle(b.position, b.length, b.offset, b.reach);
    for (const auto& [at, lift] : z.limbs) {
      EXPECT_EQ(at, 0.0f) << b.length;
      EXPECT_EQ(lift, 0.0f) << b.length;
    }
  }
}


// Leaving the last pick out when it may not repeat gives variant i the long-run share w·W (repeatable) or
// w·(W − w) (not), normalised; 10,000 picks of one track come within 0.02 of it for every activity of more
// than one variant. One case is a made-up keeper activity with a repeatable own clip of weight 5 among 10.
TEST(TrackPicks, LongRunSharesFollowTheLeaveLastOutRule) {
  testing::PeopleSet people = testing::people_set_start();
  ActivitySet set = people.set.activity_set;
  Activity keeper;
  keeper.name = "keeper";
  keeper.variants = {{std::nullopt, 5.0f, {1, 1}, {1, 1}, 0, 1},
                     {std::nullopt, 2.5f, {1, 1}, {1, 1}, 1, 0},
                     {std::nullopt, 2.5f, {1, 1}, {1, 1}, 2, 0}};
  set.activities.push_back(keeper);
  for (std::uint16_t a = 0; a < set.activities.size(); ++a) {
    const auto& variants = set.activities[a].variants;
    if (variants.size() < 2) continue;
    float total = 0;
    for (const auto& v : variants) total += v.weight;
    std::vector<double> expected;
    double sum = 0;
    for (const auto& v : variants) {
      expected.push_back(static_cast<double>(v.weight) * (v.repeatable != 0 ? total : total - v.weight));
      sum += expected.back();
    }
    Track track = Track::make(people.rig.bones.size(), 1234u + a, 0);
    track.choose(set, a, false, 0.0f);
    std::vector<int> counts(variants.size(), 0);
    for (int i = 0; i < 10000; ++i) {
      track.pick(set, 0.3f);
      counts[*track.last_pick] += 1;
    }
    for (std::size_t v = 0; v < variants.size(); ++v) {
      EXPECT_NEAR(counts[v] / 10000.0, expected[v] / sum, 0.02) << set.activities[a].name << " variant " << v;
    }
    // The repeatable own clip: 50 / 87.5, not its weight's half.
    if (set.activities[a].name == "keeper") {
      EXPECT_NEAR(counts[0] / 10000.0, 50.0 / 87.5, 0.02);
    }
  }
}

}  // namespace
}  // namespace ov_anim::track
