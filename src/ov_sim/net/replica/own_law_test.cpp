// Section 23, the player's own law: its body read back as written, the faults of a hostile body, and the law view
// and reports a replica then shows of its player, the baseline's kept while a snapshot leaves the section out.
#include "ov_sim/net/replica/own_law.hpp"

#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/view/law.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::net::replica {
namespace own_law_cases {

namespace codec = ov_net::codec;
using codec::Bytes;
using systems::law::view::LawView;

constexpr std::uint32_t kOwn = 7;

// A member stopped by a watchman in Holt while wanted in two towns, picking a lock, hunted and watched: every
// field of the view set apart from its default.
OwnLaw stopped_in_holt() {
  OwnLaw law;
  law.reports = 2;
  LawView& v = law.view.emplace();
  v.lock_progress = 0.375;
  v.wanted = {{.name = "Holt", .town = 3, .bounty = 27.0}, {.name = "Ashford", .town = 0, .bounty = 4.0}};
  v.notes = {"The key of the smith's house (Holt)"};
  v.here_name = "Holt";
  v.here_standing = -2.5;
  v.here_bounty = 27.0;
  v.here_town = 3;
  v.demand_by = "Knut";
  v.demand_town_name = "Holt";
  v.demand_until = 123456;
  v.demand_by_person = 13;
  v.demand_fine = 27;
  v.demand_stolen = -1;
  v.demand_affordable = true;
  v.cell_label = "the cell of Holt";
  v.cell_escort = "";
  v.cell_sentence_hours = 2.0;
  v.cell_hours_left = 1.5;
  v.cell_asleep = true;
  v.cell_door_open = true;
  v.kept_town_name = "Ashford";
  v.kept_things = 3;
  v.kept_gold = 40;
  v.hunt_town_name = "Holt";
  v.hunt_seers = 2;
  v.hunt_seen_now = true;
  v.hunt_fighting = true;
  v.hunt_yielded = true;
  v.body_name = "Sverre";
  v.body_flag = true;
  v.seen_tick = -1'000'000'000;
  v.price_factor = 1.56;
  v.watched = false;
  return law;
}

Bytes body_of(const OwnLaw& law) {
  Bytes body;
  write_own_law(body, law);
  return body;
}

OwnLaw read_back(const Bytes& body) {
  OwnLaw out;
  codec::Cursor c(body);
  const codec::Decoded<void> read = read_own_law(c, out);
  EXPECT_TRUE(read) << static_cast<int>(read.error());
  EXPECT_TRUE(c.empty());
  return out;
}

TEST(OwnLaw, ABodyReadsBackAsItWasWritten) {
  const OwnLaw law = stopped_in_holt();
  EXPECT_EQ(read_back(body_of(law)), law);

  // A knight the law knows nothing of: no reports and the view's defaults; no view at all is two bytes.
  OwnLaw plain;
  plain.view.emplace();
  EXPECT_EQ(read_back(body_of(plain)), plain);
  EXPECT_EQ(body_of(OwnLaw{}), (Bytes{0, 0}));
  // A body read over an earlier one leaves nothing of it behind.
  OwnLaw out = law;
  Bytes body = body_of(plain);
  codec::Cursor c(body);
  ASSERT_TRUE(read_own_law(c, out));
  EXPECT_EQ(out, plain);
}

TEST(OwnLaw, AHostileBodyIsRefusedWithItsFault) {
  const auto written = [](auto change) {
    OwnLaw law = stopped_in_holt();
    change(law);
    return body_of(law);
  };
  // Without a lock the wanted towns' count is the fourth byte: the reports, the view's tag, the lock's tag.
  Bytes towns = written([](OwnLaw& l) { l.view->lock_progress.reset(); });
  ASSERT_EQ(towns[3], 2u);
  Bytes many_towns = towns;
  many_towns[3] = 100;  // within the bound, more than the bytes left hold
  Bytes past_bound = towns;
  past_bound[3] = 0x81;  // 257
  past_bound.insert(past_bound.begin() + 4, 0x02);
  Bytes bad_tag = towns;
  bad_tag[1] = 2;
  const Bytes whole = body_of(stopped_in_holt());
  Bytes bad_watched = whole;
  bad_watched.back() = 2;
  struct Case {
    const char* what;
    Bytes body;
    codec::DecodeError error;
  };
  const Case cases[] = {
      {"nothing", {}, codec::DecodeError::Truncated},
      {"a view's tag past 1", bad_tag, codec::DecodeError::BadValue},
      {"more towns than the bytes left", many_towns, codec::DecodeError::Truncated},
      {"more towns than the bound", past_bound, codec::DecodeError::TooLong},
      {"a bounty that is not a number",
       written([](OwnLaw& l) { l.view->wanted[0].bounty = std::numeric_limits<double>::quiet_NaN(); }),
       codec::DecodeError::BadValue},
      {"an endless price factor",
       written([](OwnLaw& l) { l.view->price_factor = std::numeric_limits<double>::infinity(); }),
       codec::DecodeError::BadValue},
      {"a watch's sight that is neither yes nor no", bad_watched, codec::DecodeError::BadValue},
      {"a view cut short", Bytes(whole.begin(), whole.end() - 1), codec::DecodeError::Truncated},
  };
  for (const Case& c : cases) {
    OwnLaw out;
    codec::Cursor cursor(c.body);
    const codec::Decoded<void> read = read_own_law(cursor, out);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error(), c.error) << c.what;
  }
}

// A replica world of player 7 on the plain.
struct LawReplica : ::testing::Test {
  Simulation sim = build_schedule(OptionsRecord{.seed = 3, .options = {}}, kOwn);
  LawReplica() { ground::insert_ground(sim.world, PlainWorld{}); }

  std::uint8_t apply(std::uint32_t tick, std::uint32_t base, const OwnLaw* law) {
    Bytes bytes;
    if (law != nullptr) {
      bytes.push_back(kSectionLaw);
      write_own_law(bytes, *law);
    }
    bytes.push_back(kSectionEnd);
    return apply_snapshot(sim, tick, base, 0, bytes);
  }
};

// The law runs on the host alone: the replica's own `Law` never holds the member's record or reports, and what
// the HUD shows of him is the host's view.
TEST_F(LawReplica, TheHostsViewAndReportsOfThePlayerStayAsTheBaselineHadThemUntilASnapshotChangesThem) {
  EXPECT_EQ(view::player_law(sim.world, kOwn), std::nullopt) << "nothing before the first snapshot";
  EXPECT_EQ(view::reports_waiting(sim.world, kOwn), 0u);

  const OwnLaw holt = stopped_in_holt();
  ASSERT_EQ(apply(5, 0, &holt), kApplied);
  EXPECT_EQ(view::player_law(sim.world, kOwn), holt.view);
  EXPECT_EQ(view::reports_waiting(sim.world, kOwn), 2u);
  EXPECT_EQ(view::player_law(sim.world, kOwn + 1), std::nullopt) << "another player's standing is not known";
  EXPECT_EQ(view::reports_waiting(sim.world, kOwn + 1), 0u);
  EXPECT_TRUE(sim.world.resource<systems::law::Law>().records.empty());

  // Snapshots against tick 5 that leave the section out keep the view.
  ASSERT_EQ(apply(6, 5, nullptr), kApplied);
  ASSERT_EQ(apply(7, 6, nullptr), kApplied);
  EXPECT_EQ(view::player_law(sim.world, kOwn), holt.view);
  EXPECT_EQ(view::reports_waiting(sim.world, kOwn), 2u);
  // Against no base, an absent section is no view.
  ASSERT_EQ(apply(8, 0, nullptr), kApplied);
  EXPECT_EQ(view::player_law(sim.world, kOwn), std::nullopt);
  EXPECT_EQ(view::reports_waiting(sim.world, kOwn), 0u);

  // The fine paid: the demand and the bounty gone, the reports settled.
  OwnLaw square = holt;
  square.reports = 0;
  square.view->wanted.clear();
  square.view->demand_by.reset();
  ASSERT_EQ(apply(9, 7, &square), kApplied);
  EXPECT_EQ(view::player_law(sim.world, kOwn), square.view);
  EXPECT_EQ(view::reports_waiting(sim.world, kOwn), 0u);
}

}  // namespace own_law_cases
}  // namespace ov_sim::net::replica
