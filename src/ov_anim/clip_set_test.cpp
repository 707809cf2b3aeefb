/*
 * Checks the clip set on the humanoid rig with a short right-arm wave: definition defaults,
 * mirrored twins, interned names, lookups and the messages of fatal stops. Each test that needs a
 * set builds its own, so indices start at 0 and follow the order of the calls. Only the rig is
 * shared.
 */
#include "ov_anim/clip_set.hpp"

#include "ov_anim/humanoid.hpp"
#include "ov_anim/palette.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ov_anim::clip {
namespace {

// Built on the first call and kept for the whole run, so baking and mirroring use the same bone
// order in every test.
const Rig& humanoid() {
  static const Rig rig(humanoid_rig(palette::reference_body(0)));
  return rig;
}

// A wave of the right arm with an offset on the right hand and a hidden left hand.
ClipDef wave_def(std::string name = "wave") {
  ClipDef def = catalogue_def(std::move(name), 1.0f, 1);
  // Only the key at 0 s names the hands, so their keyed values hold in frame 0 and fade toward the
  // key at 0.5 s. The frames differ, which gives the frame-by-frame comparison something to catch.
  def.keys = {{{{"shoulderR", std::array<float, 3>{0.1f, 0.4f, 0.9f}, {}, {}},
                {"handR", {}, Vec3{0.02f, 0.03f, 0.04f}, {}},
                {"handL", {}, {}, 0.5f}},
               0.0f,
               0},
              {{{"shoulderR", std::array<float, 3>{0.3f, -0.2f, 1.4f}, {}, {}}}, 0.5f, 0}};
  return def;
}

TEST(ClipSet, CatalogueDefsStartEmptyWithTheStanceWindowOn) {
  const ClipDef def = catalogue_def("sit", 2.0f, 0);
  EXPECT_TRUE(def.base.empty());
  EXPECT_EQ(def.window_off, 0);
  EXPECT_EQ(def.duration, 2.0f);
  EXPECT_EQ(def.rate, 30.0f);
  EXPECT_EQ(def.reach_time, -1.0f);
}

TEST(ClipSet, TwinsAreMadeOnceAndMirrorEveryFrame) {
  ClipSet set;
  const std::uint16_t wave = set.add_clip(humanoid().bones, wave_def());
  const std::uint16_t twin = clip_index(humanoid(), set.activity_set.clips, "wave");
  // The second request must find "wave~" by name; a second copy would make the size below 3.
  EXPECT_EQ(clip_index(humanoid(), set.activity_set.clips, "wave"), twin);
  ASSERT_EQ(set.activity_set.clips.size(), 2u);
  const Clip& a = set.activity_set.clips[wave];
  const Clip& b = set.activity_set.clips[twin];
  EXPECT_EQ(b.name, "wave~");
  EXPECT_EQ(b.frames, a.frames);
  const std::size_t n = a.bones;
  for (std::size_t f = 0; f < a.frames; ++f) {
    for (std::size_t bone = 0; bone < n; ++bone) {
      const std::size_t s = humanoid().mirror[bone];
      const Quat q = a.rotations[f * n + s];
      const Vec3 o = a.offsets[f * n + s];
      // Exact equality holds because changing a float's sign does not round.
      EXPECT_EQ(b.rotations[f * n + bone], (Quat{q.x, -q.y, -q.z, q.w}));
      EXPECT_EQ(b.offsets[f * n + bone], (Vec3{-o.x, o.y, o.z}));
      EXPECT_EQ(b.scales[f * n + bone], a.scales[f * n + s]);
    }
  }
  // The right shoulder's motion lands on the left one, the left hand's scale on the right hand.
  EXPECT_EQ(b.weights[9], 1.0f);
  // Bone 12 takes its weight from a twin that the wave does not name, hence 0.
  EXPECT_EQ(b.weights[12], 0.0f);
  // Index 14 without a frame offset lies in frame 0, where the left hand's key sets 0.5.
  EXPECT_EQ(b.scales[14], 0.5f);
}

TEST(ClipSet, NameIndexInternsGroupNames) {
  ClipSet set;
  for (const char* name : {"gesture", "react", "carry", "talk"}) set.name_index(name);
  // The loop gave out indices 0 to 3, so a known name returns 0 and the size stays 4, while the
  // new name below gets 4.
  EXPECT_EQ(set.name_index("gesture"), 0u);
  EXPECT_EQ(set.group_names.size(), 4u);
  EXPECT_EQ(set.name_index("shout"), 4u);
  EXPECT_EQ(set.group_names.back(), "shout");
}

TEST(ClipSet, LookupsByNameFindTheFirstMatch) {
  ClipSet set;
  set.add_clip(humanoid().bones, wave_def("idle"));
  set.add_clip(humanoid().bones, wave_def("wave"));
  EXPECT_EQ(set.clip_named("wave"), 1);
  // The activity shares its name with clip 1 but gets index 0, which shows that the two lookups
  // search separate lists.
  set.activity_set.activities.push_back({{{std::nullopt, 1.0f, {1, 2}, {0.9f, 1.1f}, 1, 0}}, "wave", {}, {}, 0.3f, 0});
  EXPECT_EQ(set.activity_named("wave"), 0);
}

TEST(ClipSetDeathTest, FaultsOfTheCataloguesStopWithTheirMessages) {
  ClipSet set;
  // A death test runs its statement in a child process, so `set` stays unchanged here and later
  // steps build on it.
  EXPECT_DEATH(clip_index(humanoid(), set.activity_set.clips, "wave"), "no clip wave");
  set.add_clip(humanoid().bones, wave_def());
  EXPECT_DEATH(set.add_clip(humanoid().bones, wave_def()), "two clips named wave");
  // The newline in the pattern pins the end of the message: it must name "bow", not "bow~".
  EXPECT_DEATH(clip_index(humanoid(), set.activity_set.clips, "bow"), "no clip bow\n");
  EXPECT_DEATH(set.clip_named("bow"), "no clip bow");
  EXPECT_DEATH(set.activity_named("bow"), "no activity named bow");
  // A twin's name is taken like any other.
  clip_index(humanoid(), set.activity_set.clips, "wave");
  // The twin was made outside a death test just above, so its name really is in the set by now.
  EXPECT_DEATH(set.add_clip(humanoid().bones, wave_def("wave~")), "two clips named wave~");
}

}  // namespace
}  // namespace ov_anim::clip
