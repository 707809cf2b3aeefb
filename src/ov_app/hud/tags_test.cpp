#include "ov_app/hud/tags.hpp"

#include "ov_app/game/sync_view.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_rules/progress.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_app::play::hud::tags {
namespace {

// The camera at the origin, 1.6 m up, looking along −z on a 1280 × 720 surface.
bubbles::ViewFrame tags_view() {
  const auto camera = game::camera_view({0.0, 1.6, 0.0}, {}, {0.0, 0.0, 0.0}, 1280.0f / 720.0f);
  bubbles::ViewFrame view;
  view.view_proj = camera.view_proj;
  view.camera = {0.0, 1.6, 0.0};
  view.surface = {1280.0f, 720.0f};
  return view;
}

// A simulation world of knights and their views; the player is id 1.
struct TagScene {
  ov_ecs::World sim;
  std::vector<ov_sim::view::EntityView> views;
  ov_app::party::Party party;
  NameTags tags;

  TagScene() {
    sim.insert_resource(ov_sim::ids::Ids{});
    add(1, 0.0, 13);  // the player, even when fallen, has no tag
  }
  // A knight `ahead` metres along −z with head 1.55 m above its feet (its anchor 0.37 m below the camera's
  // line of sight, so its distance is a little over `ahead`).
  ov_ecs::Entity add(std::uint32_t id, double ahead, std::uint8_t combat_state) {
    ov_sim::fighting::Combat combat;
    combat.state = combat_state;
    const ov_ecs::Entity e = sim.spawn(combat);
    sim.resource_mut<ov_sim::ids::Ids>().map.emplace(id, e);
    ov_sim::view::EntityView v;
    v.id = id;
    v.kind = 0;
    v.pos = {0.0, 0.0, -ahead};
    views.push_back(v);
    return e;
  }
  void gather() { gather_tags(tags, {views, 1, sim}, party, nullptr, tags_view()); }
  const NameTag* tag(std::uint32_t id) const {
    for (std::size_t i = 0; i < tags.count; ++i) {
      if (tags.list[i].id == id) return &tags.list[i];
    }
    return nullptr;
  }
};

// The anchor's distance for a knight `ahead` metres away: 1.55 + 0.42 − 1.6 = 0.37 m above the camera.
double anchor_distance(double ahead) { return std::hypot(ahead, 0.37); }

TEST(GatherTagsTest, ReachVisibilityAndStateFollowTheKnightsState) {
  struct Case {
    const char* name;
    double ahead;
    std::uint8_t combat;
    bool reconnecting;
    bool tagged;
    std::uint8_t state;
    float visibility;
  };
  const Case cases[] = {
      {"well at 50 m: beyond the reach", 50.0, 0, false, false, kWell, 0.0f},
      {"down at 50 m: the far reach", 50.0, 11, false, true, kDown,
       static_cast<float>(std::min((90.0 - anchor_distance(50.0)) * 0.125, 1.0))},
      {"fallen at 50 m", 50.0, 13, false, true, kFallen, 1.0f},
      {"41 m: half seen", 41.0, 0, false, true, kWell, static_cast<float>((45.0 - anchor_distance(41.0)) * 0.125)},
      {"37 m: fully seen", 36.9, 0, false, true, kWell, 1.0f},
      {"reconnecting at 10 m though down", 10.0, 11, true, true, kReconnecting, 0.6f},
      {"combat state 12: never a tag", 10.0, 12, false, false, kWell, 0.0f},
      {"combat state 12 in the party too", 10.0, 12, true, false, kWell, 0.0f},
  };
  for (const Case& c : cases) {
    TagScene s;
    s.add(2, c.ahead, c.combat);
    if (c.reconnecting) s.party.members.push_back({.name = "Ada", .sim_id = 2, .reconnecting = true});
    s.gather();
    const NameTag* tag = s.tag(2);
    ASSERT_EQ(tag != nullptr, c.tagged) << c.name;
    EXPECT_EQ(s.tag(1), nullptr) << c.name;
    if (tag == nullptr) continue;
    EXPECT_EQ(tag->state, c.state) << c.name;
    EXPECT_NEAR(tag->visibility, c.visibility, 1e-5) << c.name;
  }
}

TEST(GatherTagsTest, NamesTitlesAndProgressComeFromThePartyAndTheKnight) {
  TagScene s;
  s.sim.insert_resource(ov_sim::LevelCurve{ov_rules::progress::level_thresholds({})});
  const ov_ecs::Entity geared = s.add(2, 6.0, 0);
  s.sim.insert(geared, ov_sim::fighting::Gear{});
  ov_sim::belongings::Mortal mortal;
  mortal.revive = 1.7;
  s.sim.insert(geared, mortal);
  s.add(3, 8.0, 0);
  s.party.members.push_back({.name = "Brannoc", .sim_id = 2, .speaking = true});
  s.gather();
  ASSERT_NE(s.tag(2), nullptr);
  EXPECT_EQ(s.tag(2)->name, "Brannoc");
  EXPECT_EQ(s.tag(2)->speaking, 1);
  EXPECT_EQ(s.tag(2)->progress, 1.0f);
  EXPECT_TRUE(s.tag(2)->title.has_value());
  ASSERT_NE(s.tag(3), nullptr);
  EXPECT_EQ(s.tag(3)->name, "Knight");
  EXPECT_FALSE(s.tag(3)->title.has_value());  // no gear, no title
  EXPECT_EQ(s.tag(3)->speaking, 0);
}

TEST(GatherTagsTest, TwentyKnightsAreAllListedFarthestFirstAndTheRecordsAreReused) {
  TagScene s;
  for (std::uint32_t i = 0; i < 20; ++i) s.add(10 + i, 3.0 + (i * 7 % 20), 0);
  s.gather();
  ASSERT_EQ(s.tags.count, 20u);
  for (std::size_t i = 1; i < s.tags.count; ++i) EXPECT_GE(s.tags.list[i - 1].distance, s.tags.list[i].distance);
  // The HUD draws the last 16: the nearest.
  EXPECT_LT(s.tags.list[s.tags.count - kDrawnTags].distance, s.tags.list[3].distance);
  s.views.resize(5);
  s.gather();
  EXPECT_EQ(s.tags.count, 4u);
  EXPECT_EQ(s.tags.list.size(), 20u);
}

}  // namespace
}  // namespace ov_app::play::hud::tags
