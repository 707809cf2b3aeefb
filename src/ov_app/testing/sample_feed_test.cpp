// The scripted feed over the sample realm (testing/sample_feed.hpp) through the simulation and the
// presenters, end to end: the knight takes the realm's rowboat and rows it, the townsfolk are drawn where
// their plans put them, the flock is chosen and posed, and the same frames give the same bone rows on one job
// worker and on eight. In settings of the same feed the townsfolk lie down in their beds at night, walkers
// in the rain hold a hand up or hunch, the trader waves at the knight before his stall, and the carter's ox
// cart rolls into town past the pond in the morning.
#include "ov_app/testing/sample_feed.hpp"

#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/people/acts.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/systems/teams.hpp"
#include "ov_sim/systems/trader/setup.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr int kFeedFrames = 90;
// The morning's frames before the carter's cart comes within the carts' reach of the pond, on the road in.
constexpr int kCarterAhead = 1350;

// An oar's place in its hull's frame: its three axes, then its pivot, each as (across, up, along) the hull.
// The boat bobs on the pond's waves, so the world transforms of resting oars change; these do not.
std::array<float, 12> in_hull(const boats::BoatFigure& hull, const boats::BoatFigure& oar) {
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
    ASSERT_EQ(boats.draws.pieces.size(), 3u) << "frame " << f << ": the hull and its two oars";
    ASSERT_EQ(boats.boats.size(), 1u);
    // The hull stands where the blended boat is (render origin at the world's zero).
    const auto& hull = boats.draws.pieces[0];
    EXPECT_NEAR(hull.transform[3][0], boats.boats[0].pos[0], 1e-3) << f;
    EXPECT_NEAR(hull.transform[3][2], boats.boats[0].pos[2], 1e-3) << f;
    oars.push_back({in_hull(hull, boats.draws.pieces[1]), in_hull(hull, boats.draws.pieces[2])});
    if (f >= kRowFrame) phases.insert(feed.host().current.boats[0].phase);
  }
  const ov_sim::view::BoatView& boat = feed.host().current.boats[0];
  EXPECT_EQ(boat.seats[0], knight) << "the knight at the oars";
  EXPECT_EQ(boat.oars_idle, 0u);
  EXPECT_GT(boat.pos[0] - moored_x, 1.0) << "rowed out east, away from the mooring";
  EXPECT_NEAR(boat.pos[1], ov_world::sample::kSamplePond.level, 0.3) << "afloat";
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
      if (std::hypot(p.x - focus.x, p.z - focus.z) > people::kFigureReach - 2.0) continue;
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

// The figure's layer that plays `gesture`'s request, null when none does.
const ov_anim::animator::Layer* gesture_layer(const people::People& folk, std::uint32_t member, std::uint8_t gesture) {
  const std::size_t request = folk.clips->layers[gesture].layer;
  for (const ov_anim::animator::Layer& layer : folk.crowd.figure(member).animator->layers) {
    if (layer.request == request) return &layer;
  }
  return nullptr;
}

// The sleeping spots of the town's houses, as the day plans' people view has them: lying point and the spot
// beside it where a sleeper's plan sends it.
std::vector<ov_rules::people::realm::IndoorSpot> town_beds(const play::sim_host::SimHost& host) {
  const ov_sim::plans::PlanContext* context = host.sim.world.resource<ov_sim::plans::Plans>().plan_context();
  std::vector<ov_rules::people::realm::IndoorSpot> beds;
  for (const auto& spots : context->view->place(ov_rules::sample::kTown).building_spots) {
    if (!spots) continue;
    for (const ov_rules::people::realm::IndoorSpot& s : *spots) {
      if (s.action == ov_rules::people::realm::kActSleep) beds.push_back(s);
    }
  }
  return beds;
}

// At midnight the knight stands among the houses. Every townsperson whose plan sends it to the spot beside a
// bed of its house takes that bed, no two the same: it stands beside it for 3.4 s and lies in it from 5 s on,
// 0.17 m back from the bed's point along its heading; those who sleep by the hearth or on a seat lie in none.
TEST(SampleFeed, AtNightTheTownsfolkLieDownInTheBedsBesideWhichTheirPlansPutThem) {
  const ov_platform::testing::ScopedJobWorkers pool(2);
  FeedSetting night;
  night.time = ov_sim::TimeOfDay::Night;
  night.knight = [](const play::sim_host::SimHost&) {
    return std::array<double, 2>{sample::kPeopleStartX, sample::kPeopleStartZ};
  };
  SampleFeed feed(night);
  feed.frame();
  const std::vector<ov_rules::people::realm::IndoorSpot> beds = town_beds(feed.host());
  ASSERT_GE(beds.size(), 20u);
  const game::TownFigures& town = feed.world.resource<game::TownFigures>();
  std::map<std::uint32_t, people::Spot> stands;  // person → beside its bed
  std::set<std::size_t> taken;
  std::size_t sleepers = 0;
  for (const ov_sim::view::PersonView& v : town.views) {
    if (v.act != 19 || v.walk != 0.0) continue;
    ++sleepers;
    const people::PersonRecord* r = people::find_person(town.people, v.realm_index);
    ASSERT_NE(r, nullptr) << "person " << v.realm_index;
    std::optional<std::size_t> beside;
    for (std::size_t b = 0; b < beds.size(); ++b) {
      if (std::hypot(beds[b].approach.x - v.x, beds[b].approach.z - v.z) <= people::kBedReach) beside = b;
    }
    ASSERT_EQ(r->bed.has_value(), beside.has_value()) << "person " << v.realm_index;
    if (!r->bed) continue;
    const ov_rules::people::realm::IndoorSpot& bed = beds[*beside];
    EXPECT_TRUE(taken.insert(*beside).second) << "person " << v.realm_index << " in a taken bed";
    EXPECT_NEAR(std::hypot(r->bed->x - bed.pos.x, r->bed->z - bed.pos.z), people::kBedBack, 1e-9);
    EXPECT_EQ(r->bed->y, bed.pos.y);
    EXPECT_EQ(r->lying, 1);
    EXPECT_EQ(r->shown, *r->stand) << "beside the bed at first";
    stands[v.realm_index] = *r->stand;
  }
  EXPECT_GE(sleepers, 20u);
  EXPECT_GE(stands.size(), 12u) << "most sleep in beds";
  EXPECT_LT(stands.size(), sleepers) << "a large household's last sleep by the hearth";
  // 3.4 s beside the bed, lying down over the next 1.6 s, and in it from 5 s on.
  std::size_t lying = 0;
  for (int f = 1; f < 165; ++f) {
    feed.frame();
    const people::People& folk = town.people;
    for (const auto& [person, stand] : stands) {
      const people::PersonRecord& r = *people::find_person(folk, person);
      ASSERT_TRUE(r.bed) << "frame " << f << ": person " << person;
      const double t = folk.clock - r.bed_change;
      if (t < 3.4) {
        EXPECT_EQ(r.shown, stand) << "frame " << f;
      } else if (t >= 5.0) {
        ++lying;
        EXPECT_NEAR(std::hypot(r.shown.x - r.bed->x, r.shown.z - r.bed->z), 0.0, 1e-9) << "frame " << f;
        const ov_anim::Vec3& drawn = folk.crowd.figure(r.member).move.position;
        EXPECT_NEAR(drawn.x, r.bed->x, 1e-3) << "frame " << f;
        EXPECT_NEAR(drawn.y, r.bed->y, 1e-3) << "frame " << f;
      }
    }
  }
  EXPECT_GE(lying, stands.size()) << "every sleeper lay in bed";
}

// In heavy rain (0.5) the walkers out in the town in the morning each hold a hand up or hunch, by their seed,
// and no one standing does; in the dry the same frames show no rain gesture. Rain or not, a walker out of
// doors plants its feet on the simulation's terrain, and a person standing keeps its own height.
TEST(SampleFeed, InTheRainTheWalkersHoldAHandUpOrHunchByTheirSeed) {
  const ov_platform::testing::ScopedJobWorkers pool(2);
  std::size_t planted = 0;
  const auto rain_gestures = [&](float rain) {
    FeedSetting morning;
    morning.time = ov_sim::TimeOfDay::Cycle;
    morning.rain = rain;
    morning.knight = [](const play::sim_host::SimHost&) { return std::array<double, 2>{0.0, 40.0}; };
    morning.ahead = kCarterAhead;
    SampleFeed feed(morning);
    std::size_t shown = 0;
    for (int f = 0; f < 60; ++f) {
      feed.frame();
      const game::TownFigures& town = feed.world.resource<game::TownFigures>();
      for (const ov_sim::view::PersonView& v : town.views) {
        const people::PersonRecord* r = people::find_person(town.people, v.realm_index);
        if (r != nullptr) {
          const std::optional<float>& own = town.people.crowd.figure(r->member).move.ground;
          const bool walking_outdoors = v.walk != 0.0 && v.has_height == 0;
          EXPECT_EQ(own.has_value(), !walking_outdoors) << "frame " << f << ": person " << v.realm_index;
          planted += own.has_value() ? 0 : 1;
        }
        if (r == nullptr || (r->gesture != people::acts::kRainHand && r->gesture != people::acts::kRainHunch)) continue;
        ++shown;
        EXPECT_NE(v.walk, 0.0) << "frame " << f << ": person " << v.realm_index << " stands";
        EXPECT_EQ(r->gesture,
                  static_cast<std::uint32_t>(r->seed) % 3 == 0 ? people::acts::kRainHand : people::acts::kRainHunch);
        const ov_anim::animator::Layer* layer = gesture_layer(town.people, r->member, r->gesture);
        EXPECT_TRUE(layer != nullptr && layer->target > 0.0f) << "frame " << f << ": person " << v.realm_index;
      }
    }
    return shown;
  };
  EXPECT_GT(rain_gestures(0.5f), 0u);
  EXPECT_EQ(rain_gestures(0.0f), 0u);
  EXPECT_GT(planted, 0u);
}

// The knight stands 2 m before the travelling trader's stall: the trader looks at him and waves, once.
TEST(SampleFeed, TheTraderWavesOnceAtTheKnightStandingBeforeHisStall) {
  const ov_platform::testing::ScopedJobWorkers pool(2);
  FeedSetting setting;
  setting.knight = [](const play::sim_host::SimHost& host) {
    // The trader sets up his stall on the first tick, at its stand facing the realm's middle
    // (forward is (−sin, −cos)): the figure 0.55 m before the stall, the knight 2 m on.
    const auto& realm = host.sim.world.resource<ov_sim::world_data::Realm>();
    const ov_sim::systems::trader::StandSpot stand = ov_sim::systems::trader::trader_stand_spot(realm->header);
    const double dx = stand.x - stand.centre_x, dz = stand.z - stand.centre_z, d = std::hypot(dx, dz);
    return std::array<double, 2>{stand.x - 2.55 * dx / d, stand.z - 2.55 * dz / d};
  };
  SampleFeed feed(setting);
  int waves = 0;
  float was = 0.0f;
  for (int f = 0; f < 60; ++f) {
    feed.frame();
    const people::People& folk = feed.world.resource<game::TownFigures>().people;
    ASSERT_TRUE(folk.trader) << "frame " << f;
    EXPECT_EQ(folk.trader->greeted, 1) << "frame " << f;
    const ov_anim::animator::Layer* wave = gesture_layer(folk, folk.trader->member, people::acts::kWave);
    const float target = wave != nullptr ? wave->target : 0.0f;
    waves += target > 0.0f && was == 0.0f ? 1 : 0;
    was = target;
    const ov_sim::view::EntityView& knight = *std::find_if(feed.host().views.begin(), feed.host().views.end(),
                                                           [&](const auto& v) { return v.id == feed.host().player; });
    const std::optional<ov_anim::Vec3>& look = folk.crowd.figure(folk.trader->member).move.look;
    ASSERT_TRUE(look) << "frame " << f;
    EXPECT_NEAR(look->x, knight.pos[0], 1e-3);
    EXPECT_NEAR(look->y, knight.pos[1] + 1.62, 1e-3);
  }
  EXPECT_EQ(waves, 1);
}

// The carter of the sample realm drives his ox cart into town along the road past the pond in the morning,
// the knight on the shore. The carts presenter chooses his team from the simulation's and poses it on the
// terrain: the wheels stand on the ground under their hubs, the body's pitch is the one its hubs' and hitch's
// ground gives, and each frame each wheel turns by the distance its hub rolled along the cart.
TEST(SampleFeed, TheCartersCartRollsPastThePondOnItsWheelsOverTheGround) {
  const ov_platform::testing::ScopedJobWorkers pool(2);
  FeedSetting morning;
  morning.time = ov_sim::TimeOfDay::Cycle;
  morning.knight = [](const play::sim_host::SimHost&) { return std::array<double, 2>{kShoreX, sample::kPondZ}; };
  morning.ahead = kCarterAhead;
  SampleFeed feed(morning);
  const ov_sim::ground::WorldAccess& ground = *feed.host().sim.world.resource<ov_sim::ground::Ground>().access;
  std::optional<std::array<std::array<float, 2>, 2>> hubs;  // last frame's (x, z) of each hub
  std::array<float, 2> angles{};
  double rolled = 0.0;
  float low = 1e9f, high = -1e9f;
  for (int f = 0; f < 150; ++f) {
    feed.frame();
    const play::sim_host::SimHost& host = feed.host();
    const auto& teams = host.sim.world.resource<ov_sim::systems::people::team::Teams>().list;
    ASSERT_EQ(teams.size(), 1u) << "frame " << f;
    const carts::Carts& carts = feed.world.resource<carts::Carts>();
    ASSERT_EQ(carts.entries.size(), 1u) << "frame " << f;
    const carts::CartEntry& cart = carts.entries[0];
    EXPECT_EQ(cart.id, teams[0].key);
    ASSERT_TRUE(cart.ox) << "an ox team";
    // The render origin is the world's zero.
    std::array<double, 2> g{};
    std::array<std::array<float, 2>, 2> now{};
    for (std::size_t w = 0; w < 2; ++w) {
      now[w] = {cart.wheels[w][12], cart.wheels[w][14]};
      g[w] = ground.height_at(now[w][0], now[w][1]);
    }
    for (std::size_t w = 0; w < 2; ++w) {
      EXPECT_NEAR(cart.wheels[w][13], (g[0] + g[1]) / 2.0 + carts::kWheelRadius, 2e-3) << "frame " << f;
    }
    const auto& team = teams[0];
    const double a = host.alpha;
    const double hx = team.pose.hitch.x * a + team.last_pose.hitch.x * (1 - a);
    const double hz = team.pose.hitch.z * a + team.last_pose.hitch.z * (1 - a);
    const double pitch = std::atan2(carts::kOxHitch + ground.height_at(hx, hz) - ((g[0] + g[1]) / 2.0 + 0.98), 2.95);
    EXPECT_NEAR(cart.pitch, pitch, 2e-3) << "frame " << f;
    low = std::min(low, cart.pitch), high = std::max(high, cart.pitch);
    if (hubs) {
      // Forward along the cart is (−sin yaw, −cos yaw).
      const float fx = -std::sin(cart.yaw), fz = -std::cos(cart.yaw);
      for (std::size_t w = 0; w < 2; ++w) {
        const double d = fx * (now[w][0] - (*hubs)[w][0]) + fz * (now[w][1] - (*hubs)[w][1]);
        double turned = cart.wheel_angles[w] - angles[w];
        turned -= 2.0 * std::numbers::pi * std::round(turned / (2.0 * std::numbers::pi));
        EXPECT_NEAR(turned, -d / carts::kWheelRadius, 2e-3) << "frame " << f << ": wheel " << w;
        if (w == 0) rolled += d;
      }
    }
    hubs = now;
    angles = cart.wheel_angles;
  }
  EXPECT_GT(rolled, 3.0) << "the cart drives on";
  EXPECT_GT(high - low, 1e-3f) << "its pitch follows the road's rise and fall";
}

// Every bone row the presenters make over the feed, by being, bit for bit, and the person views they are fed.
struct FeedRows {
  std::uint64_t persons_seen = 0;  // the simulation's person views the presenter is fed
  std::uint64_t people = 0, animals = 0, boats = 0;
  std::uint64_t acts = 0;   // each person's bed, lying flag, activity and gesture
  std::uint64_t carts = 0;  // the carter's cart: its transforms and wheel angles
  std::size_t persons = 0, beasts = 0, cart_count = 0;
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
  ov_base::testing::Digest acts;
  for (const people::PersonRecord* r : persons) {
    people.word(r->person);
    for (const ov_anim::Mat4& m : folk.crowd.figure(r->member).palette) digest_feed_matrix(people, m);
    acts.word(r->person);
    acts.word(r->bed ? 1 : 0);
    if (r->bed) {
      for (const double v : {r->bed->x, r->bed->y, r->bed->z}) acts.number(v);
    }
    acts.word(r->lying);
    acts.word(r->act);
    acts.word(r->gesture);
  }
  rows.acts = acts.value();
  ov_base::testing::Digest drawn_carts;
  for (const carts::CartEntry& cart : feed.world.resource<carts::Carts>().entries) {
    drawn_carts.word(cart.id);
    for (const ov_anim::Mat4* m : {&cart.body, &cart.beast, &cart.wheels[0], &cart.wheels[1]}) {
      digest_feed_matrix(drawn_carts, *m);
    }
    for (const float a : cart.wheel_angles) drawn_carts.number(a);
  }
  rows.carts = drawn_carts.value();
  rows.cart_count = feed.world.resource<carts::Carts>().entries.size();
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
  for (const boats::BoatFigure& m : feed.boats().draws.pieces) {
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
  EXPECT_EQ(one.acts, eight.acts) << "the townsfolk's beds, acts and gestures";
  EXPECT_EQ(one.cart_count, 1u) << "the carter waits with his cart at the market";
  EXPECT_EQ(one.carts, eight.carts) << "the carter's cart";
}

}  // namespace
}  // namespace ov_app::testing
