/*
 * Builds tiny worlds by hand and checks two things: when a keeper deals, and how a site is found
 * by its id. `keeper_people` and `keeper_site` go together, since both name person 7. The keeper
 * tests vary the activity, spot, distance and hour around that pair, while the lookup test fills
 * its own tables and needs no people.
 */
#include "ov_sim/systems/trade/sites/serving.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ov_sim::systems::trade::sites {
namespace {

using ov_rules::people::schedule::ActivityCode;
using ov_rules::people::schedule::SpotKind;

// A keeper (person 7) whose one stay, all day, is `act` at a spot of `spot` kind at the origin, standing
// `off` metres east of it, at noon.
people::People keeper_people(ActivityCode act, SpotKind spot, double off) {
  // The stay runs from 4 to 28, a whole day with hours counted on past midnight, so at hour 27 the
  // keeper still has a stay.
  people::PlanEntry stay;
  stay.start = 4.0;
  stay.end = 28.0;
  stay.activity = act;
  stay.place.kind = ov_rules::people::schedule::kind_code(spot);
  people::Person p;
  p.realm_index = 7;
  p.x = off;
  p.plan_entries = std::make_shared<const std::vector<people::PlanEntry>>(std::vector<people::PlanEntry>{stay});
  p.plan_entry = 0;
  p.act = static_cast<std::uint8_t>(act);
  people::People people;
  // Person 7 lands in slot 0, so the realm index, not the position in the list, has to match the
  // site's `keeper`.
  people.persons.push_back(std::move(p));
  people.last_hour = 12.0;
  return people;
}

// Site 1 of kind `kind`, kept by person 7.
TradeSite keeper_site(std::uint8_t kind) {
  TradeSite site;
  site.site_id = 1;
  site.keeper = 7;
  site.kind = kind;
  return site;
}

TEST(TradeTalkOf, EachKindOfTradeIsDealtAtWorkAsItsTradeIsWorked) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    ActivityCode act;
    SpotKind spot;
    double off;
    bool deals;
  };
  // The two smith rows at 5.99 and 6.0 m pin the reach of a worked spot as exclusive. The inn
  // keeper at 50 m and the herbalist at 20 m show kinds that the reach does not bind.
  const Case cases[] = {
      {"an inn keeper serving anywhere", 3, ActivityCode::Serve, SpotKind::Yard, 50.0, true},
      {"an inn keeper idling", 3, ActivityCode::Idle, SpotKind::Yard, 0.0, false},
      {"a fence drinking", 10, ActivityCode::Drink, SpotKind::InnSeat, 0.0, true},
      {"a herbalist in the garden", 4, ActivityCode::Weed, SpotKind::Garden, 20.0, true},
      {"a pedlar walking", 11, ActivityCode::Stay, SpotKind::Market, 9.0, true},
      {"a pedlar drinking", 11, ActivityCode::Drink, SpotKind::InnSeat, 0.0, false},
      {"a smith at his forge", 0, ActivityCode::Hammer, SpotKind::Work, 5.99, true},
      {"a smith 6 m from his forge", 0, ActivityCode::Hammer, SpotKind::Work, 6.0, false},
      {"a baker at her stall", 2, ActivityCode::Knead, SpotKind::Stall, 1.0, true},
      {"a smith on his bench at home", 0, ActivityCode::Sit, SpotKind::Bench, 0.0, false},
  };
  for (const Case& c : cases) {
    const people::People people = keeper_people(c.act, c.spot, c.off);
    const TradeSite site = keeper_site(c.kind);
    EXPECT_EQ(trade_talk_of(people, site), c.deals) << c.name;
  }
}

TEST(TradeTalkOf, ASmithyDealsFrom6h30To17h) {
  struct Case {
    double hour;
    bool deals;
  };
  // Opening is inclusive and closing exclusive: 6.5 deals, 17.0 does not.
  const Case cases[] = {{6.49, false}, {6.5, true}, {16.99, true}, {17.0, false}, {27.0, false}};
  for (const Case& c : cases) {
    people::People people = keeper_people(ActivityCode::Hammer, SpotKind::Work, 0.0);
    people.last_hour = c.hour;
    EXPECT_EQ(trade_talk_of(people, keeper_site(0)), c.deals) << c.hour;
  }
}

TEST(SiteById, LooksOnlyAmongTheSitesOfThePlaceTheIdNames) {
  TradeTables tables;
  tables.sites.resize(3);
  tables.sites[0].site_id = 3;
  tables.sites[1].site_id = 4096 + 3;
  tables.sites[1].place = 1;
  tables.sites[2].site_id = 9;
  tables.sites[2].place = 1;
  // Place 0 owns sites [0, 1) and place 1 owns [1, 3). Id 4099 gives 4099 / 4096 = 1, so the
  // second range is searched.
  tables.site_starts = {0, 1, 3};
  ASSERT_NE(site_by_id(tables, 4096 + 3), nullptr);
  EXPECT_EQ(site_by_id(tables, 4096 + 3)->place, 1u);
  EXPECT_EQ(site_by_id(tables, 3)->place, 0u);
  EXPECT_EQ(site_by_id(tables, 9), nullptr) << "filed under place 1, but its id names place 0";
  EXPECT_EQ(site_by_id(tables, 5 * 4096), nullptr) << "a place past the lists";
}

}  // namespace
}  // namespace ov_sim::systems::trade::sites
