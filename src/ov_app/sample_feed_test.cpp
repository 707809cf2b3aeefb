// The scripted feed over the sample realm (testing/sample_feed.hpp) through the simulation and the
// presenters, end to end: the knight takes the realm's rowboat and rows it, the townsfolk are drawn where
// their plans put them, the flock is chosen and posed, and the same frames give the same bone rows on one job
// worker and on eight. (The sample town's day plans send no one out with a cart: the carts presenter's tests
// drive it from teams of their own.)
#include "ov_app/testing/sample_feed.hpp"

#include "ov_app/animals.hpp"
#include "ov_app/game/sync_figures.hpp"
#include "ov_app/testing/sample_people.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_world/testing/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr int kFeedFrames = 90;

// An oar's place in its hull's frame: its three axes, then its pivot, each as (across, up, along) the hull.
// The boat bobs on the pond's waves, so the world transforms of resting oars change; these do not.
std::array<float, 12> in_hull(const ov_render::models::ModelInstance& hull,
                              const ov_render::models::ModelInstance& oar) {
  std::array<float, 12> out{};
  for (std::size_t c = 0; c < 4; ++c) {
    std::array<float, 3> v{oar.transform[c][0], oar.transform[c][1], oar.transform[c][2]};
    if (c == 3) {
      for (std::size_t k = 0; k < 3; ++k) v[k] -= hull.transform[3][k];
    }
    for (std::size_t a = 0; a < 3; ++a) {
      out[c * 3 + a] = hull.transform[a][0] * v[0] + hull.transform[a][1] * v[1] + hull.transform[a][2] * v[2];
    }
  }
  return out;
}

float largest_change(const std::array<float, 12>& a, const std::array<float, 12>& b) {
  float most = 0.0f;
  for (std::size_t k = 0; k < a.size(); ++k) most = std::max(most, std::abs(a[k] - b[k]));
  return most;
}

// The knight walks up to the realm's boat, takes the oars with the use key and rows out onto the pond: the
// boat carries him in the rower's seat, leaves its mooring eastwards and its stroke runs. The boats presenter
// lays out its hull and two oars every frame: the oars hold their resting angles until he rows, then swing
// with the stroke, each frame's pair a new one, the hull following the boat.
TEST(SampleFeed, TheKnightTakesTheRealmsRowboatAndItsOarsSwingWithHisStroke) {
  const ov_platform::testing::ScopedJobWorkers pool(2);
  SampleFeed feed;
  const std::uint32_t knight = feed.host().player;
  ASSERT_EQ(feed.host().current.boats.size(), 1u);
  const double moored_x = feed.host().current.boats[0].pos[0];
  std::vector<std::array<std::array<float, 12>, 2>> oars;  // both oars in the hull's frame, a frame
  std::set<double> phases;
  for (int f = 0; f < kFeedFrames; ++f) {
    feed.frame();
    const auto& boats = feed.boats();
    ASSERT_EQ(boats.draws.models.size(), 3u) << "frame " << f << ": the hull and its two oars";
    ASSERT_EQ(boats.boats.size(), 1u);
    // The hull stands where the blended boat is (render origin at the world's zero).
    const auto& hull = boats.draws.models[0];
    EXPECT_NEAR(hull.transform[3][0], boats.boats[0].pos[0], 1e-3) << f;
    EXPECT_NEAR(hull.transform[3][2], boats.boats[0].pos[2], 1e-3) << f;
    oars.push_back({in_hull(hull, boats.draws.models[1]), in_hull(hull, boats.draws.models[2])});
    if (f >= kRowFrame) phases.insert(feed.host().current.boats[0].phase);
  }
  const ov_sim::view::BoatView& boat = feed.host().current.boats[0];
  EXPECT_EQ(boat.seats[0], knight) << "the knight at the oars";
  EXPECT_EQ(boat.oars_idle, 0u);
  EXPECT_GT(boat.pos[0] - moored_x, 1.0) << "rowed out east, away from the mooring";
  EXPECT_NEAR(boat.pos[1], ov_world::testing::kSamplePond.level, 0.3) << "afloat";
  EXPECT_GT(phases.size(), 40u) << "the stroke runs";
  // Until he sits at the oars they rest in the hull; once he rows they swing, a new pose every frame.
  for (std::size_t f = 1; f < kBoardFrame; ++f) {
    for (std::size_t side = 0; side < 2; ++side) {
      EXPECT_LT(largest_change(oars[f][side], oars[0][side]), 1e-4f) << "frame " << f << ": resting oar " << side;
    }
  }
  std::size_t swung = 0;
  float low = 1e9f, high = -1e9f;
  for (std::size_t f = kRowFrame + 2; f < oars.size(); ++f) {
    swung += largest_change(oars[f][0], oars[f - 1][0]) > 1e-3f && largest_change(oars[f][1], oars[f - 1][1]) > 1e-3f;
    // The blade lies about 1.3 m out along the oar's own x axis from its pivot.
    const float blade = oars[f][0][10] + 1.3f * oars[f][0][1];
    low = std::min(low, blade), high = std::max(high, blade);
  }
  EXPECT_EQ(swung, oars.size() - kRowFrame - 2);
  EXPECT_GT(high - low, 0.3f) << "the blades dip and rise in the hull's frame";
}

// The same feed's townsfolk and flock: every frame, every person within the figures' reach of the knight is
// drawn within the 1.5 m its drawn place may lag behind where the simulation's day plans put it, walkers
// carried along as they go, and posed by the crowd; the sheep and lambs, all within the farm animals' reach
// of the pond, are chosen and posed, their bones moving from frame to frame.
TEST(SampleFeed, TheTownsfolkFollowTheirPlansAndTheFlockIsChosenAndPosed) {
  const ov_platform::testing::ScopedJobWorkers pool(2);
  SampleFeed feed;
  std::map<std::uint32_t, std::vector<ov_anim::Mat4>> earlier_bones;
  std::size_t near = 0, walking = 0, posed = 0;
  for (int f = 0; f < kFeedFrames; ++f) {
    feed.frame();
    if (f == kFeedFrames / 2) {
      for (const auto& [id, sheep] : feed.world.resource<animals::Animals>().herd) earlier_bones[id] = sheep.palette;
    }
    const auto& focus = *feed.world.get<ov_world::WorldPos>(feed.focus);
    const game::TownFigures& town = feed.world.resource<game::TownFigures>();
    for (const ov_sim::view::PersonView& p : town.views) {
      if (std::hypot(p.x - focus.x, p.z - focus.z) > game::kFigureReach - 2.0) continue;
      ++near;
      const people::PersonRecord* drawn = people::find_person(town.people, p.realm_index);
      ASSERT_NE(drawn, nullptr) << "frame " << f << ": person " << p.realm_index;
      const double off = std::hypot(drawn->shown.x - p.x, drawn->shown.z - p.z);
      EXPECT_LE(off, 1.5) << "frame " << f << ": person " << p.realm_index << " at " << p.x << ", " << p.z;
      walking += p.walk > 0.0 ? 1 : 0;
      posed += !town.people.crowd.figure(drawn->member).palette.empty() ? 1 : 0;
    }
  }
  EXPECT_GE(near, 8u * kFeedFrames);
  EXPECT_EQ(posed, near) << "the crowd's tiers pose everyone in reach";
  EXPECT_GT(walking, 0u) << "someone walks about the town's business";

  // The flock: five sheep and two lambs, all within reach of the pond.
  const play::sim_host::SimHost& host = feed.host();
  const auto& focus = *feed.world.get<ov_world::WorldPos>(feed.focus);
  std::size_t in_reach = 0;
  for (const ov_sim::view::BeastView& b : host.current.beasts) {
    in_reach += std::hypot(b.pos_a[0] - focus.x, b.pos_a[1] - focus.z) <= animals::kFarmReach ? 1 : 0;
  }
  EXPECT_EQ(in_reach, 7u);
  const animals::Animals& animals = feed.world.resource<animals::Animals>();
  EXPECT_EQ(animals.herd.size(), in_reach);
  std::size_t moved = 0;
  for (const auto& [id, sheep] : animals.herd) {
    EXPECT_FALSE(sheep.palette.empty()) << "animal " << id;
    moved += earlier_bones.contains(id) && earlier_bones[id] != sheep.palette ? 1 : 0;
  }
  EXPECT_GT(moved, 0u) << "the flock's bones move between frames";
}

// Every bone row the presenters make over the feed, by being, bit for bit, and the person views they are fed.
struct FeedRows {
  std::uint64_t persons_seen = 0;  // the simulation's person views the presenter is fed
  std::uint64_t people = 0, animals = 0, boats = 0;
  std::size_t persons = 0, beasts = 0;
  friend bool operator==(const FeedRows&, const FeedRows&) = default;
};

void digest_feed_matrix(ov_base::testing::Digest& d, const ov_anim::Mat4& m) {
  for (const float v : m) d.number(v);
}

FeedRows feed_rows(unsigned workers) {
  const ov_platform::testing::ScopedJobWorkers pool(workers);
  SampleFeed feed;
  for (int f = 0; f < kFeedFrames; ++f) feed.frame();
  FeedRows rows;
  ov_base::testing::Digest people, beasts, boats;
  const people::People& folk = feed.world.resource<game::TownFigures>().people;
  std::vector<const people::PersonRecord*> persons;
  for (const people::PersonRecord& r : folk.persons) persons.push_back(&r);
  std::sort(persons.begin(), persons.end(), [](auto* a, auto* b) { return a->person < b->person; });
  for (const people::PersonRecord* r : persons) {
    people.word(r->person);
    for (const ov_anim::Mat4& m : folk.crowd.figure(r->member).palette) digest_feed_matrix(people, m);
  }
  rows.persons = persons.size();
  ov_base::testing::Digest seen;
  for (const ov_sim::view::PersonView& p : feed.world.resource<game::TownFigures>().views) {
    seen.word(p.realm_index);
    for (const double v : {p.x, p.y, p.z, p.heading, p.walk}) seen.number(v);
    seen.word(p.act);
  }
  rows.persons_seen = seen.value();
  const animals::Animals& animals = feed.world.resource<animals::Animals>();
  const std::map<std::uint32_t, const animals::FarmAnimal*> herd = [&] {
    std::map<std::uint32_t, const animals::FarmAnimal*> out;
    for (const auto& [id, a] : animals.herd) out[id] = &a;
    return out;
  }();
  for (const auto& [id, a] : herd) {
    beasts.word(id);
    for (const ov_anim::Mat4& m : a->palette) digest_feed_matrix(beasts, m);
  }
  rows.beasts = herd.size();
  for (const ov_render::models::ModelInstance& m : feed.boats().draws.models) {
    for (const auto& column : m.transform) {
      for (const float v : column) boats.number(v);
    }
  }
  rows.people = people.value();
  rows.animals = beasts.value();
  rows.boats = boats.value();
  return rows;
}

TEST(SampleFeed, BoneRowsAgreeOnOneAndEightWorkers) {
  const FeedRows one = feed_rows(1);
  const FeedRows eight = feed_rows(8);
  EXPECT_GE(one.persons, 8u);
  EXPECT_EQ(one.beasts, 7u);
  EXPECT_EQ(one.persons, eight.persons);
  EXPECT_EQ(one.persons_seen, eight.persons_seen) << "the townsfolk's views";
  EXPECT_EQ(one.people, eight.people) << "the townsfolk's bones";
  EXPECT_EQ(one.animals, eight.animals) << "the flock's bones";
  EXPECT_EQ(one.boats, eight.boats) << "the hull and the oars";
}

}  // namespace
}  // namespace ov_app::testing
