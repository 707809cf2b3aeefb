/*
 * Checks how `Animator::update` reuses, restarts and adds overlay layers, on a one-bone rig with a
 * small hand-made clip set. The tests step a layer's track themselves between requests, so that a
 * kept track can be told from a restarted one.
 */
#include "ov_anim/animator.hpp"

#include "ov_anim/clip_set.hpp"
#include "ov_anim/rig.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_anim::animator {
namespace {

const Rig& arm_rig() {
  static const Rig rig(std::vector<BoneDef>{{"arm", std::nullopt, {0, 1, 0}, 0}});
  return rig;
}

// Two one-clip activities ("wave" holds) and three requests: "wave" and "point" on group 0, "hum" on group 1.
clip::ClipSet layer_set() {
  clip::ClipSet set;
  for (const char* name : {"wave", "point"}) {
    ClipDef def = clip::catalogue_def(name, 1.0f, 0);
    def.keys = {{{{"arm", std::array<float, 3>{0.3f, 0, 0}, {}, {}}}, 0.0f, 1}};
    set.add_clip(arm_rig().bones, def);
  }
  // Activity i plays clip i, so the clips must be added first and in this order.
  for (std::uint16_t i = 0; i < 2; ++i) {
    track::Activity a;
    a.name = set.activity_set.clips[i].name;
    track::ActivityVariant v;
    v.clip = i;
    a.variants.push_back(v);
    a.hold = i == 0 ? 1 : 0;
    set.activity_set.activities.push_back(a);
  }
  // "hum" plays the same activity as "point" but on group 1, so a second layer can come only from
  // the group.
  set.layer_requests = {{"wave", 0, 0.6f, 0.3f, 0}, {"point", 0, 0.6f, 0.3f, 1}, {"hum", 1, 0.1f, 0.3f, 1}};
  return set;
}

TEST(Animator, ALayerCrossfadesOnlyWhenItIsVisible) {
  const clip::ClipSet set = layer_set();
  const struct {
    float weight;
    // The weights lie on either side of the 0.01 limit. The visible layer gets min(0.6, 0.2) =
    // 0.2; the hidden one asks for 0, which the track holds as 0.001.
    float blend;
  } cases[] = {{0.005f, 0.001f}, {0.5f, 0.2f}};
  for (const auto& c : cases) {
    Animator a;
    a.bones = 1;
    a.seed_base = 3;
    a.update(set, 1);
    ASSERT_EQ(a.layers.size(), 1u);
    // The first layer has count 0, so only the base and the constant 5 enter the seed.
    EXPECT_EQ(a.layers[0].track.seed, 3u * 131u + 5u);
    a.layers[0].weight = c.weight;
    a.layers[0].track.update(set.activity_set, 0.1f, 1, false, 0);
    a.update(set, 0);
    ASSERT_EQ(a.layers.size(), 1u);
    EXPECT_EQ(a.layers[0].request, 0u);
    EXPECT_FLOAT_EQ(a.layers[0].track.blend_time, c.blend) << c.weight;
    EXPECT_LT(a.layers[0].track.progress, 1.0f);
  }
}

TEST(Animator, ARequestAlreadyPlayingChangesNothingUnlessItHolds) {
  const clip::ClipSet set = layer_set();
  Animator a;
  a.bones = 1;
  a.update(set, 1);
  a.layers[0].track.update(set.activity_set, 0.25f, 1, false, 0);
  a.update(set, 1);
  // The time of the step above is still there, so the second request did not choose again.
  EXPECT_FLOAT_EQ(a.layers[0].track.playing->time, 0.25f);
  a.update(set, 0);
  a.layers[0].track.update(set.activity_set, 0.25f, 1, false, 0);
  a.update(set, 0);  // "wave" holds: asked again, it restarts
  EXPECT_FLOAT_EQ(a.layers[0].track.playing->time, 0.0f);
  // Another group gets a layer of its own, seeded after the first.
  a.update(set, 2);
  ASSERT_EQ(a.layers.size(), 2u);
  EXPECT_EQ(a.layers[1].group, 1u);
  // With `seed_base` at 0 and one layer present, the seed is 1 × 17 + 5 = 22.
  EXPECT_EQ(a.layers[1].track.seed, 17u + 5u);
  EXPECT_FLOAT_EQ(a.layers[1].target, 1.0f);
}

TEST(AnimatorDeathTest, ARequestOutsideTheSetStopsTheProgram) {
  const clip::ClipSet set = layer_set();
  Animator a;
  a.bones = 1;
  // The set holds requests 0 to 2, so 3 is the first index outside it.
  EXPECT_DEATH(a.update(set, 3), "layer request 3 outside the set");
}

}  // namespace
}  // namespace ov_anim::animator
