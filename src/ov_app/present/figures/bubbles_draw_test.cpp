/*
 * Tests the drawing of speech bubbles on a flat world with a fixed camera and heads at chosen
 * points. `BubbleScene` holds what `draw_bubbles` needs: a test pushes a bubble, sets its age and
 * visibility by hand, draws one frame and then reads the slot or counts the quads. Fades, sizes
 * and stacking are checked by calling their functions directly. The last two tests cover the
 * geometry underneath, where a sight line enters a cylinder and which points land on the screen.
 */
#include "ov_app/present/figures/bubbles_draw.hpp"

#include "ov_app/game/sync_view.hpp"
#include "ov_sim/testing/solid_plain.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::bubbles {
namespace {

// Heads at fixed points, by (kind, subject).
class FixedHeads final : public SpeakerHeads {
 public:
  std::map<std::uint32_t, std::array<double, 3>> persons, beings;
  std::optional<std::array<double, 3>> person(std::uint32_t index) const override { return find(persons, index); }
  std::optional<std::array<double, 3>> being(std::uint32_t id) const override { return find(beings, id); }

 private:
  // A key that is not in the map gives no head, which stands for a speaker who cannot be found.
  static std::optional<std::array<double, 3>> find(const std::map<std::uint32_t, std::array<double, 3>>& m,
                                                   std::uint32_t key) {
    const auto it = m.find(key);
    return it == m.end() ? std::nullopt : std::optional(it->second);
  }
};

// The camera 1.6 m above the plain at the origin, looking along −z, on a 1280 × 720 surface at p = 1.
BubbleFrame frame_looking_north() {
  const ov_world::view::ViewPose pose{};
  const auto view = game::camera_view({0.0, 1.6, 0.0}, pose, {0.0, 0.0, 0.0}, 1280.0f / 720.0f);
  BubbleFrame frame;
  frame.view.view_proj = view.view_proj;
  frame.view.camera = {0.0, 1.6, 0.0};
  frame.view.surface = {1280.0f, 720.0f};
  // At a scale of 1, HUD units and pixels are the same, so expected positions need no conversion.
  frame.pixel_scale = 1.0f;
  frame.width = 1280.0f;
  return frame;
}

struct BubbleScene {
  Bubbles bubbles;
  FixedHeads heads;
  ov_sim::testing::SolidPlain world;
  ov_sim::ground::OpenDoors doors;
  ov_render::overlay::QuadList list;
  BubbleScratch scratch;
  BubbleFrame frame = frame_looking_north();

  // A person's bubble "Good day" said 1 s ago, its head at (0, 1.6, −z).
  Bubble& say(std::uint32_t index, double z, float visibility) {
    bubbles.push(kPersonSpeaker, index, "Good day", false);
    Bubble& b = *std::find_if(bubbles.slots.begin(), bubbles.slots.end(),
                              [&](const Bubble& s) { return s.in_use() && s.speaker == index; });
    // Set after the push, which starts a new bubble at age 0 and visibility 0. "Good day" lives
    // 1.6 + 8 × 0.06 = 2.08 s, so at 1 s it is past the fade-in and before the fade-out, and the
    // age fade is 1.
    b.age = 1.0f;
    b.visibility = visibility;
    heads.persons[index] = {0.0, 1.6, -z};
    // Refers to the slot itself, so a test can read the visibility that the drawing leaves there.
    return b;
  }
  void draw(float dt) {
    // The drawing takes its time step from `Bubbles`, where the game's ageing step would have left
    // it. Nothing ages here, so the age set by the test holds.
    bubbles.dt = dt;
    list.reset();
    draw_bubbles(bubbles, frame, heads, world, doors, list, scratch);
  }
};

TEST(DrawBubblesTest, VisibilityFollowsTheLineOfSightAndTheProjection) {
  struct Case {
    const char* name;
    double z;               // the speaker stands z metres ahead (negative: behind the camera)
    bool door;              // a door stands between
    bool door_open;
    float before, after;    // visibility before and after one frame of 0.075 s
  };
  // One frame of 0.075 s moves the visibility by 0.075 / 0.15 = 0.5, hence 0.2 to 0.7 in sight and
  // 0.8 to 0.3 behind the door.
  const Case cases[] = {
      {"in plain sight it rises by dt / 0.15", 10.0, false, false, 0.2f, 0.7f},
      {"beyond 36 m it is left as it was", 36.5, false, false, 0.3f, 0.3f},
      {"behind the camera it drops to 0 at once", -5.0, false, false, 0.9f, 0.0f},
      {"behind a shut door it falls", 10.0, true, false, 0.8f, 0.3f},
      {"an open door does not hide", 10.0, true, true, 0.2f, 0.7f},
  };
  for (const Case& c : cases) {
    BubbleScene s;
    Bubble& b = s.say(7, c.z, c.before);
    if (c.door) {
      // A cylinder 3 m high halfway to the speaker, across a sight line that runs at 1.6 m. Its
      // `link` is the id looked up among the open doors, so inserting 44 there opens it.
      s.world.add({.x = 0.0, .z = -5.0, .radius = 1.0, .base = 0.0, .top = 3.0});
      s.world.solids.back().link = 44;
      if (c.door_open) s.doors.ids.insert(44);
    }
    s.draw(0.075f);
    EXPECT_NEAR(b.visibility, c.after, 1e-5) << c.name;
  }
}

TEST(DrawBubblesTest, TheLeftOutPlayersOwnBubbleIsNotDrawnAndAMissingSpeakerIsHidden) {
  // A `left_out` of 0 leaves nobody out, so the same bubble is drawn in the first round and
  // skipped in the second.
  for (const std::uint32_t left_out : {0u, 5u}) {
    BubbleScene s;
    s.bubbles.push(kPlayerSpeaker, 5, "Onward", false);
    s.bubbles.slots[0].age = 1.0f;
    s.bubbles.slots[0].visibility = 1.0f;
    s.heads.beings[5] = {0.0, 1.6, -6.0};
    s.frame.left_out = left_out;
    // With a step of 0 the visibility stays at 1, so whether quads appear depends on `left_out`
    // alone.
    s.draw(0.0f);
    EXPECT_EQ(s.list.quads.empty(), left_out == 5) << left_out;
  }
  BubbleScene s;
  Bubble& b = s.say(3, 8.0, 1.0f);
  s.heads.persons.clear();
  s.draw(0.0f);
  // The drop comes from the missing head alone, as a time step of 0 could not have lowered the
  // visibility.
  EXPECT_EQ(b.visibility, 0.0f);
  EXPECT_TRUE(s.list.quads.empty());
}

TEST(DrawBubblesTest, FadesByDistanceAndAge) {
  struct Case {
    const char* name;
    double distance;
    float age, life, fade;
  };
  // The distance fade at 33 m is (36 - 33) / 6 = 0.5. Past its life the age ramp is (4 - 4.5) /
  // 0.4, below zero, and is clamped to 0.
  const Case cases[] = {
      {"33 m is at half the distance fade", 33.0, 1.0f, 4.0f, 0.5f},
      {"30 m and nearer at full", 12.0, 1.0f, 4.0f, 1.0f},
      {"0.1 s old at half", 12.0, 0.1f, 4.0f, 0.5f},
      {"0.2 s before the end at half", 12.0, 3.8f, 4.0f, 0.5f},
      {"past its life nothing", 12.0, 4.5f, 4.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(bubble_fade(c.distance, c.age, c.life), c.fade, 1e-5) << c.name;
  // Both ends of the clamp: the formula alone would give about 33.5 at 1 m and 6.1 at 30 m.
  EXPECT_EQ(bubble_size(1.0), 15.0f);
  EXPECT_EQ(bubble_size(30.0), 10.0f);
}

TEST(DrawBubblesTest, BubblesAtOneAnchorStackUpwardsAndKeepClearOfTheEdges) {
  std::vector<PlacedBubble> placed;
  const std::array<float, 2> anchor = {640.0f, 300.0f};
  // At 5 m the size is 15 and a single line is 8 + 18 = 26 high, so the tops run 268, 239, 210 and
  // 181. The fourth already needs all three moves, and the fifth ends at 181 as well.
  for (int i = 0; i < 5; ++i) place_bubble(placed, 5.0, 3.0f, 1, anchor, 1280.0f);
  const float h = placed[0].height;
  EXPECT_FLOAT_EQ(placed[1].top, placed[0].top - h - 3.0f);
  EXPECT_FLOAT_EQ(placed[2].top, placed[1].top - h - 3.0f);
  EXPECT_FLOAT_EQ(placed[3].top, placed[2].top - h - 3.0f);
  // The fifth makes its three moves and stays on the fourth.
  EXPECT_FLOAT_EQ(placed[4].top, placed[3].top);

  std::vector<PlacedBubble> edge;
  // Centred on x = 2, a bubble 59 wide would begin at -27.5. The next one is 464 wide on a screen
  // of 200, so no position fits and the left margin wins.
  EXPECT_FLOAT_EQ(place_bubble(edge, 5.0, 3.0f, 1, {2.0f, 300.0f}, 1280.0f).left, 4.0f);
  EXPECT_FLOAT_EQ(place_bubble(edge, 5.0, 30.0f, 1, {60.0f, 100.0f}, 200.0f).left, 4.0f);
}

TEST(DrawBubblesTest, OnlyATruncatedBubbleShowsTheEllipsisAfterItsLastLine) {
  const auto glyphs = [](bool truncated) {
    BubbleScene s;
    Bubble& b = s.say(1, 6.0, 1.0f);
    // Forced by hand, so both runs draw the same single line and differ only in the flag.
    b.truncated = truncated;
    s.draw(0.0f);
    return std::count_if(s.list.quads.begin(), s.list.quads.end(), [](const auto& q) {
      return q.kind == static_cast<std::uint32_t>(ov_render::overlay::QuadKind::Text);
    });
  };
  // The ellipsis and its shadow.
  EXPECT_EQ(glyphs(true), glyphs(false) + 2);
}

TEST(SegmentCylinderEntryTest, EntersWhereTheSegmentMeetsTheCylinder) {
  // `o` is the segment's start and `d` its whole run, not a unit vector; `entry` is the fraction
  // of `d` at which the cylinder is met, with 1.0 for a line that is not blocked. Through the
  // middle the wall is met at z = 4 of 10, hence 0.4. Coming down, the line is still at 3.6 when
  // it crosses the wall and meets the top at 6 - 6 × 0.5 = 3, hence 0.5.
  struct Case {
    const char* name;
    std::array<double, 3> o, d;
    double bottom, top, entry;
  };
  // A cylinder of radius 1 about (0, 5) in x, z.
  const Case cases[] = {
      {"straight through the middle", {0, 1, 0}, {0, 0, 10}, 0, 3, 0.4},
      {"passing beside", {2, 1, 0}, {0, 0, 10}, 0, 3, 1.0},
      {"over the top", {0, 4, 0}, {0, 0, 10}, 0, 3, 1.0},
      {"coming down onto the top", {0, 6, 0}, {0, -6, 10}, 0, 3, 0.5},
      {"ending short of it", {0, 1, 0}, {0, 0, 3}, 0, 3, 1.0},
      {"straight up, no horizontal run", {0, 1, 5}, {0, 5, 0}, 0, 3, 1.0},
      {"starting inside: the shrunk cylinder is left at once", {0, 1, 5.5}, {0, 0, 10}, 0, 3, 1.0},
      // A solid whose top lies below its base (as some world data has) holds no height: nothing is hidden by
      // it, whether the line runs level or falls by a float's rounding, which before turned its empty slab
      // into the span from top to base.
      {"an empty slab, level", {0, 1.68, 0}, {0, 0, 10}, 20.1, 1.18, 1.0},
      {"an empty slab, falling by 2.4e-8", {0, 1.68, 0}, {0, -2.4e-8, 10}, 20.1, 1.18, 1.0},
      {"an empty slab, falling steeply", {0, 15, 0}, {0, -10, 10}, 20.1, 1.18, 1.0},
      {"a level line a rounding above a true solid's base", {0, 1.0 + 2.4e-8, 0}, {0, -2.4e-8, 10}, 1.0, 3, 0.4},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(segment_cylinder_entry(c.o, c.d, 0.0, 5.0, 1.0, c.bottom, c.top), c.entry, 1e-9) << c.name;
  }
}

TEST(ProjectAnchorTest, NonFinitePointsAndPointsOffTheScreenAreNotPlaced) {
  const BubbleFrame frame = frame_looking_north();
  ASSERT_TRUE(project_anchor(frame.view, {0.0, 1.6, -10.0}));
  // A point straight ahead at the camera's own height projects to the middle of the screen, where
  // x is 0.
  EXPECT_NEAR(project_anchor(frame.view, {0.0, 1.6, -10.0})->x, 0.0f, 1e-6);
  EXPECT_FALSE(project_anchor(frame.view, {NAN, 1.6, -10.0}));
  EXPECT_FALSE(project_anchor(frame.view, {0.0, INFINITY, -10.0}));
  // 50 m to the side at 10 m ahead lies far outside the view. The point after it is behind the
  // camera, where a projection without that test would mirror it back onto the screen.
  EXPECT_FALSE(project_anchor(frame.view, {50.0, 1.6, -10.0}));
  EXPECT_FALSE(project_anchor(frame.view, {0.0, 1.6, 10.0}));
}

}  // namespace
}  // namespace ov_app::bubbles
