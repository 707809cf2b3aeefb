/*
 * Builds small realms by hand, makes the notices of one place and compares them with worked-out
 * values. `NoticeWorld` owns what a `PostingsContext` refers to: a test first fills its realm and
 * camps, then calls `make`. Several worlds offer candidates of one kind only, so the expected
 * notice is known whatever the shuffle. `busy_world` offers every kind, and there
 * `ReferenceStream` repeats the seeded draws to predict the count and the first kind. The loops
 * over days and seeds cover many draws yet give the same result on every run.
 */
#include "ov_sim/systems/postings/notices.hpp"

#include "ov_sim/law_word.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/testing/board_realm.hpp"
#include "ov_sim/tuning.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace ov_sim::systems::postings {
namespace {

using ov_sim::testing::BoardRealm;

// The resources a `PostingsContext` refers to, over a hand-built realm.
struct NoticeWorld {
  BoardRealm r;
  foes::camps::Camps camps;
  law_word::LawWord law;
  people::People people;
  Tuning tuning = Tuning::defaults();
  // Kept as a member because the context only refers to the tables, which must outlive the call to
  // `make_notices`.
  std::shared_ptr<const trade::sites::TradeTables> tables;

  // Rebuilds the trade tables from the realm on each call, so places, people and goods added since
  // the last call count. All camps are within the limit passed on.
  std::vector<Notice> make(std::uint32_t place, std::uint32_t day, std::uint32_t seed = 7) {
    tables = r.tables();
    const PostingsContext context{*tables, camps, law, people, tuning, seed, day};
    return make_notices(context, camps.camps.size(), place, day);
  }

  // Adds a live camp, with `remaining` equal to `size`. Its index in the list is what
  // `Notice::camp` holds, so the order of these calls matters to the tests.
  void camp(double x, double z, std::uint32_t level = 4, std::uint8_t band = 0) {
    camps.camps.push_back(foes::camps::Camp{.x = x, .z = z, .level = level, .size = 3, .remaining = 3, .band = band});
  }
};

// The notice stream as its description gives it, written out separately from the code under test.
struct ReferenceStream {
  std::uint32_t s;
  // Spells out the seeding instead of calling `notice_mix`, so that a changed constant in the
  // header shows as a mismatch here and does not move both sides together. The u32 products are
  // meant to wrap.
  ReferenceStream(std::uint32_t day, std::uint32_t place, std::uint32_t seed) {
    std::uint32_t h =
        (day * 0x165667B1u + 0x40A0847Fu) ^ (place * 0xC2B2AE35u + 0xA516C667u) ^ ((seed ^ 0x9E3779B9u) * 0x85EBCA6Bu);
    h = h ^ (h >> 15);
    h = h * 0x2C1B3C6Du;
    h = h ^ (h >> 13);
    s = h;
  }
  // Steps the state by a constant and scrambles a copy, so the result never feeds back into the
  // state. The largest u32 divided by 2^32 is still below 1, so `floor(3.0 * draw())` gives 0, 1
  // or 2 and never 3.
  double draw() {
    s += 0x6D2B79F5u;
    std::uint32_t t = s;
    t = (t ^ (t >> 15)) * (t | 1u);
    t = t ^ (t + (t ^ (t >> 7)) * (t | 61u));
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
  }
};

TEST(NoticePay, RoundsHalfUpAndPaysAtLeastFive) {
  struct Case {
    double value;
    std::uint32_t pay;
  };
  // The pairs 5.49 and 5.5, and 100.49 and 100.5, sit on either side of a rounding step. Zero, a
  // negative value and NaN all end at the minimum, and 1e20 has to be clamped before the
  // conversion, since a double outside the u32 range has no defined result.
  const Case cases[] = {
      {5.49, 5},    {5.5, 6},      {0.0, 5},          {-3.0, 5},
      {100.5, 101}, {100.49, 100}, {std::nan(""), 5}, {1e20, std::numeric_limits<std::uint32_t>::max()}};
  for (const Case& c : cases) EXPECT_EQ(notice_pay(c.value), c.pay) << c.value;
}

TEST(DailyNotices, AnEmptyWorldPostsNothing) {
  NoticeWorld w;
  const std::uint32_t town = w.r.place("Ashby", "town", 0.0, 0.0);
  EXPECT_TRUE(w.make(town, 3).empty());
}

TEST(DailyNotices, IdsCountFromTheDayAndThePlace) {
  NoticeWorld w;
  // The places stand 5000 m apart, so the camp 100 m past the last one is 5100 m from its
  // neighbour and in reach of place 3 only.
  for (int i = 0; i < 4; ++i) w.r.place("P" + std::to_string(i), "town", 5000.0 * i, 0.0);
  w.camp(15000.0 + 100.0, 0.0);
  const std::vector<Notice> notices = w.make(3, 2001);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].id, 4120u);  // 1 × 4096 + 3 × 8 + 0
  EXPECT_EQ(notices[0].place, 3u);
  EXPECT_EQ(notices[0].day, 2001u);
  EXPECT_EQ(notices[0].camp, 0u);
  EXPECT_EQ(notices[0].bounty, 1);
  EXPECT_EQ(notices[0].item, 255);
  EXPECT_FALSE(notices[0].taken);
}

TEST(DailyNotices, CampNoticesAreForDifferentLiveCampsInReach) {
  for (std::uint32_t day = 0; day < 30; ++day) {
    SCOPED_TRACE(day);
    NoticeWorld w;
    const std::uint32_t town = w.r.place("Ashby", "town", 0.0, 0.0);
    // The first three camps, indices 0 to 2, are the only valid targets. The limit is strict: 3499
    // m is in reach and 3500 m is not.
    w.camp(100.0, 0.0);
    w.camp(0.0, 200.0);
    w.camp(3499.0, 0.0);
    w.camp(3500.0, 0.0);  // too far
    w.camp(50.0, 50.0);
    w.camps.camps.back().remaining = 0;  // cleared
    const std::vector<Notice> notices = w.make(town, day);
    EXPECT_LE(notices.size(), 2u);  // the kind order holds the camp twice
    std::set<std::uint32_t> seen;
    for (const Notice& n : notices) {
      ASSERT_TRUE(n.camp);
      EXPECT_LT(*n.camp, 3u);
      // `insert` reports false for an index already seen, so a second notice for the same camp
      // fails here.
      EXPECT_TRUE(seen.insert(*n.camp).second);
    }
  }
}

TEST(DailyNotices, CampPayFollowsDistanceLevelAndBand) {
  NoticeWorld w;
  const std::uint32_t town = w.r.place("Ashby", "town", 0.0, 0.0);
  // A single camp keeps the list to one notice. The exact half in the sum below also checks that
  // the pay is rounded up, to 563 and not 562.
  w.camp(3000.0, 0.0, 10, 2);
  const std::vector<Notice> notices = w.make(town, 1);
  ASSERT_EQ(notices.size(), 1u);
  // (3 km × 10 + 10 × 17 + 250) × 1.25 = 562.5
  EXPECT_EQ(notices[0].pay, 563u);
  EXPECT_EQ(notices[0].level, 10u);
}

TEST(DailyNotices, BeastLevelIsTheGroundLevelAtLeastThreePlusTwo) {
  struct Case {
    float ground;
    std::uint32_t level;
  };
  // Ground level 1 is lifted to 3 and then gives 5, the same as ground level 3, while 7 is above
  // the floor and gives 9.
  for (const Case c : {Case{1.0f, 5}, Case{3.0f, 5}, Case{7.0f, 9}}) {
    NoticeWorld w;
    const std::uint32_t town = w.r.place("Ashby", "town", 0.0, 0.0);
    w.r.site("landmark", "Old Stone", 1500.0, 0.0);
    w.r.level(c.ground);
    // The landmark is the only candidate, so the one notice is a beast notice, although its kind
    // stands twice in the kind order.
    const std::vector<Notice> notices = w.make(town, 4);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, 1);
    EXPECT_EQ(notices[0].level, c.level);
    // The target is 9 m from the landmark, to a tenth of a metre.
    EXPECT_NEAR(std::hypot(notices[0].x - 1500.0, notices[0].z), 9.0, 0.1);
    // Checks that `x` is a whole number of tenths. Rounding moves each axis by at most 0.05 m,
    // about 0.07 m together, which is why the distance check above allows 0.1.
    EXPECT_DOUBLE_EQ(notices[0].x * 10.0, std::round(notices[0].x * 10.0));
  }
}

// A world with candidates of every kind: two camps, two landmarks, two letter places, goods to fetch.
NoticeWorld busy_world() {
  NoticeWorld w;
  // The town must be added first and Ada before anyone else: the test below asks for place 0 and
  // expects recipient 0.
  const std::uint32_t town = w.r.place("Ashby", "town", 0.0, 0.0);
  w.r.person("Ada", "baker", town);
  w.r.person("Tom", "child", town, 0);
  const std::uint32_t a = w.r.place("Brook", "village", 2000.0, 0.0);
  const std::uint32_t b = w.r.place("Crag", "hamlet", 0.0, -3000.0);
  w.r.person("Bea", "smith", a);
  w.r.person("Cal", "", b);
  // The town stocks salt alone while both villages stock every kind, so anything but salt can be
  // wanted and found.
  w.r.goods[town] = {ov_rules::items::kSalt};
  for (const std::uint32_t p : {a, b}) {
    for (std::uint32_t k = 0; k < ov_rules::items::kItemKindCount; ++k)
      w.r.goods[p].insert(static_cast<std::uint8_t>(k));
  }
  w.r.site("cave", "Wolfden", 1200.0, 800.0);
  w.r.site("ruin", "Old Keep", -1500.0, 600.0);
  w.camp(300.0, 0.0);
  w.camp(-400.0, 100.0, 8, 1);
  return w;
}

TEST(DailyNotices, TheSeededDrawsChooseCountAndFirstKind) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    NoticeWorld w = busy_world();
    // The day moves along with the seed, so the runs cover days 41 to 64 as well as 24 seeds.
    const std::uint32_t day = 40 + seed;
    const std::vector<Notice> notices = w.make(0, day, seed);
    ReferenceStream ref(day, 0, seed);
    // The first draw sets the count, from 3 to 5: a draw of 0.5 gives 3 + floor(1.5) = 4. The
    // draws must be taken in this order, or the swaps below use the wrong ones.
    const auto target = 3 + static_cast<std::size_t>(std::floor(3.0 * ref.draw()));
    std::array<std::uint8_t, 8> order = {0, 1, 2, 3, 0, 2, 3, 1};
    // Shuffles only the first four kinds, from the back; the last four stay as they are. If all
    // three draws were 0.5, the front would go from 0, 1, 2, 3 to 0, 1, 3, 2, then to 0, 3, 1, 2,
    // and the last swap would change nothing.
    std::swap(order[3], order[static_cast<std::size_t>(std::floor(4.0 * ref.draw()))]);
    std::swap(order[2], order[static_cast<std::size_t>(std::floor(3.0 * ref.draw()))]);
    std::swap(order[1], order[static_cast<std::size_t>(std::floor(2.0 * ref.draw()))]);
    // Equality holds because this world has enough candidates to fill every count; a poorer world
    // may post fewer than the target.
    ASSERT_EQ(notices.size(), target);
    EXPECT_EQ(notices[0].kind, order[0]);
    for (std::size_t i = 0; i < notices.size(); ++i) {
      const Notice& n = notices[i];
      // Place 0 adds nothing to the id, so day 41 starts at 41 × 4096 = 167936.
      EXPECT_EQ(n.id, day * 4096 + static_cast<std::uint32_t>(i));
      EXPECT_GE(n.pay, 5u);
      // Kinds 0 and 1, camps and beasts, are bounties; letters and goods are not.
      EXPECT_EQ(n.bounty, n.kind <= 1 ? 1 : 0);
      if (n.kind == 2) {
        EXPECT_EQ(n.item, ov_rules::items::kLetter);
        EXPECT_EQ(n.count, 1u);
        ASSERT_TRUE(n.recipient);
      }
      if (n.kind == 3) {
        ASSERT_TRUE(n.count);
        EXPECT_GE(*n.count, 3u);
        EXPECT_LE(*n.count, 8u);
        // Salt is the one kind the town has itself, so it is never asked for.
        EXPECT_NE(n.item, ov_rules::items::kSalt);
        // Only Ada is an adult of the town.
        EXPECT_EQ(n.recipient, 0u);
      }
    }
    // The same inputs give the same notices.
    EXPECT_EQ(w.make(0, day, seed), notices);
  }
}

TEST(DailyNotices, GoodsComeFromTheNearestPlaceThatHasThem) {
  NoticeWorld w;
  const std::uint32_t town = w.r.place("Ashby", "town", 0.0, 0.0);
  const std::uint32_t far = w.r.place("Far", "town", 5000.0, 0.0);
  const std::uint32_t near = w.r.place("Near", "town", 0.0, 2000.0);
  const std::uint32_t also = w.r.place("Also", "town", -2000.0, 0.0);
  // Near and Also are both 2000 m away, with indices 2 and 3, and Far is 5000 m away with the
  // lowest index of the three. Distance must therefore count before index.
  for (const std::uint32_t p : {far, near, also}) w.r.goods[p] = {ov_rules::items::kSalt};
  // The town has every kind but salt.
  for (std::uint32_t k = 0; k < ov_rules::items::kItemKindCount; ++k)
    w.r.goods[town].insert(static_cast<std::uint8_t>(k));
  // Leaves salt as the only kind the town can want, which fixes the item of the notice.
  w.r.goods[town].erase(ov_rules::items::kSalt);
  const std::vector<Notice> notices = w.make(town, 9);
  ASSERT_EQ(notices.size(), 1u);  // the kind order holds goods twice, but salt is wanted once
  const auto goods = std::find_if(notices.begin(), notices.end(), [](const Notice& n) { return n.kind == 3; });
  ASSERT_NE(goods, notices.end());
  EXPECT_EQ(goods->item, ov_rules::items::kSalt);
  EXPECT_EQ(goods->x, 0.0);  // equally near: the lower index wins
  EXPECT_EQ(goods->z, 2000.0);
  EXPECT_FALSE(goods->recipient);  // the town has no grown-ups
  // count × price × 1.8 + 2 km × 10 × 0.5
  EXPECT_EQ(goods->pay,
            notice_pay(*goods->count * ov_rules::items::item_def(ov_rules::items::kSalt).value * 1.8 + 10.0));
}

// A place's grown-ups are its men and women past childhood: the person's first flag is the woman's and says
// nothing of age. Each fixture gives both places a grown-up and a child whose flags are the other way round.
TEST(DailyNotices, LettersAndGoodsAreForTheGrownUpsWomenAndMenAlike) {
  struct Person {
    const char* name;
    // 0 is a child; the cases use 1, 2 and 3 for grown-ups, so each of these stages has to count
    // as grown.
    std::uint8_t stage;
    bool woman;
  };
  struct Case {
    const char* name;
    Person town_grown, town_child, far_grown, far_child;
  };
  const Case cases[] = {
      {"a grown man and a girl in town, a woman and a boy away", {"Hal", 2, false}, {"Gerd", 0, true},
       {"Ingrid", 2, true}, {"Odd", 0, false}},
      {"a woman and a boy in town, a grown man and a girl away", {"Ingrid", 1, true}, {"Odd", 0, false},
       {"Hal", 3, false}, {"Gerd", 0, true}},
  };
  for (const Case& c : cases) {
    std::size_t letters = 0;
    std::size_t goods = 0;
    // One day need not post both kinds, so the checks run over 40 days, each with a fresh world in
    // which the indices come out the same.
    for (std::uint32_t day = 0; day < 40; ++day) {
      NoticeWorld w;
      const std::uint32_t town = w.r.place("Ashby", "town", 0.0, 0.0);
      const std::uint32_t far = w.r.place("Brook", "village", 2000.0, 0.0);
      // The child first: a reader that took the first flag for adulthood picks among the wrong ones.
      w.r.person(c.town_child.name, "child", town, c.town_child.stage, c.town_child.woman);
      const std::uint32_t town_grown = w.r.person(c.town_grown.name, "farmer", town, c.town_grown.stage, c.town_grown.woman);
      w.r.person(c.far_child.name, "child", far, c.far_child.stage, c.far_child.woman);
      const std::uint32_t far_grown = w.r.person(c.far_grown.name, "farmer", far, c.far_grown.stage, c.far_grown.woman);
      w.r.goods[town] = {ov_rules::items::kSalt};
      for (std::uint32_t k = 0; k < ov_rules::items::kItemKindCount; ++k) w.r.goods[far].insert(static_cast<std::uint8_t>(k));
      for (const Notice& n : w.make(town, day)) {
        // A letter goes to a grown-up of the other place, while goods are for a grown-up of the
        // town that posts the notice.
        if (n.kind == 2) {
          ++letters;
          EXPECT_EQ(n.recipient, far_grown) << c.name << ", day " << day << ": a letter";
        } else if (n.kind == 3) {
          ++goods;
          EXPECT_EQ(n.recipient, town_grown) << c.name << ", day " << day << ": goods";
        }
      }
    }
    // Without these two counts the test would pass even if no letter or goods notice were ever
    // made.
    EXPECT_GT(letters, 0u) << c.name;
    EXPECT_GT(goods, 0u) << c.name;
  }
}

TEST(DailyNotices, RewardsComeFromTheLevelsTable) {
  // The kinds a notice of a level 2 camp may promise; 255 stands for no reward.
  const std::set<std::uint8_t> low = {ov_rules::items::kHealthPotion, ov_rules::items::kManaPotion,
                                      ov_rules::items::kScrollRevive, ov_rules::items::kPageMend, 255};
  std::size_t rewarded = 0;
  std::size_t made = 0;
  for (std::uint32_t day = 0; day < 200; ++day) {
    NoticeWorld w;
    const std::uint32_t town = w.r.place("Ashby", "town", 0.0, 0.0);
    w.camp(100.0, 0.0, 2);
    for (const Notice& n : w.make(town, day)) {
      ++made;
      // Printed as an int because a `std::uint8_t` would be streamed as a character.
      EXPECT_TRUE(low.contains(n.reward)) << int{n.reward};
      if (n.reward != 255) ++rewarded;
    }
  }
  // About 15 % of notices promise a reward.
  EXPECT_EQ(made, 200u);
  EXPECT_GT(rewarded, 10u);
  EXPECT_LT(rewarded, 60u);
}

}  // namespace
}  // namespace ov_sim::systems::postings
