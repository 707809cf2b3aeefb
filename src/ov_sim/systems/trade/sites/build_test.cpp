/*
 * Builds small realms with `TradeRealm`, runs the table build on them and compares the results
 * with lists written out by hand. The `TradeTables` tests call `trade_tables` directly, while the
 * `BuildTradeData` tests run the system, first alone in `BuildStage` and at the end inside a full
 * simulation step. Realms normally pass through the decoder; those with data it would refuse, or
 * with fields altered after building, go to the build as plain records. The home place is added
 * first in each `TradeRealm`, so it is place 0 and the test's own places follow.
 */
#include "ov_sim/systems/trade/sites/build.hpp"

#include "ov_realm/sample/realm_writer.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trade_use_for.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::trade::sites {
namespace {

namespace items = ov_rules::items;
using ov_realm::PlaceTrade;
using ov_realm::RealmShop;
using ov_realm::sample::RealmBuilder;
using Kinds = std::vector<ItemKind>;

// A realm builder with one household and `persons` persons at a place of its own (keepers must be persons).
struct TradeRealm {
  RealmBuilder b;
  std::uint32_t home_place = 0;

  // The number of persons bounds the keepers a decoded realm can use here; the tests that decode
  // keep their keeper values below it.
  explicit TradeRealm(std::uint32_t persons = 4) {
    home_place = b.add_place({.name = b.text("Home"), .kind = b.text("village"), .radius = 100});
    const std::uint32_t home = b.add_household(home_place);
    for (std::uint32_t i = 0; i < persons; ++i) b.add_person(home, {.id = i + 1});
  }
  // A place of that name and kind word with buildings of the given kind words.
  std::uint32_t place(std::string_view name, std::string_view kind, std::vector<std::string_view> buildings = {}) {
    // Names and words are stored as references into the builder's text, so they are turned into
    // such references before the place or building is added.
    const std::uint32_t p = b.add_place({.name = b.text(name), .kind = b.text(kind), .radius = 100});
    for (std::string_view word : buildings) b.add_building(p, {.kind = b.text(word)});
    return p;
  }
  // The trade list of place `p`, made when missing (one per place, as the realm keeps them).
  PlaceTrade& trade(std::uint32_t p) {
    // The place must have been added already, as the resize goes by the number of places and fills
    // earlier ones with empty lists. A later resize can move the lists, so a returned reference
    // shouldn't be held across calls for newly added places.
    auto& lists = b.realm().places_trade;
    if (lists.size() <= p) lists.resize(b.realm().places.size());
    return lists[p];
  }
  std::shared_ptr<const ov_realm::Realm> decode() const { return b.decode(); }
  // The record without a trip through the file, for realms the decoder would refuse.
  std::shared_ptr<const ov_realm::Realm> record() const { return std::make_shared<const ov_realm::Realm>(b.build()); }
};

// Makes and needs are compared as vectors, so order counts: named wares come first, then those
// from buildings or the category. Bergset names salt and pots, so of the three country needs only
// cloth is appended.
TEST(TradeTables, PlaceWaresFollowNameBuildingsAndCategory) {
  struct Case {
    std::string_view name;
    std::string_view kind;
    std::vector<std::string_view> buildings;
    PlaceCategory category;
    Kinds makes;
    Kinds needs;
  };
  const std::vector<Case> cases = {
      // flour is made here, so it leaves the needs
      {"Djupgruva", "town", {"mill"}, PlaceCategory::Town, {items::kTools, items::kFlour},
       {items::kBread, items::kCheese, items::kApples, items::kCloth}},
      // salt is named and also a village default: once
      {"Grenda", "village", {}, PlaceCategory::Village, {items::kApples}, {items::kSalt, items::kCloth, items::kPots}},
      {"Kaupstad", "city", {}, PlaceCategory::City, {items::kSalt, items::kCloth, items::kPots, items::kCandles},
       {items::kWool, items::kHides}},
      // the boathouse adds before the mill, whatever order the buildings stand in
      {"Nowhere", "town", {"mill", "boathouse"}, PlaceCategory::Town, {items::kSmokedFish, items::kFlour}, {}},
      {"Steinbrotet", "hamlet", {}, PlaceCategory::Hamlet, {},
       {items::kBread, items::kAle, items::kSalt, items::kCloth, items::kPots}},
      // a village default the place makes is not needed
      {"Kaupstad", "ferry", {}, PlaceCategory::Hamlet, {items::kSalt, items::kCloth, items::kPots, items::kCandles},
       {items::kWool, items::kHides}},
      {"Engen", "mill", {"mill"}, PlaceCategory::Hamlet, {items::kApples, items::kFlour},
       {items::kSalt, items::kCloth, items::kPots}},
      {"grenda", "Village", {}, PlaceCategory::Other, {}, {}},  // names and words compare exactly
      {"Bergset", "quarry", {}, PlaceCategory::Hamlet, {items::kHides, items::kWool},
       {items::kSalt, items::kPots, items::kCloth}},
  };
  for (const Case& c : cases) {
    TradeRealm realm;
    const std::uint32_t p = realm.place(c.name, c.kind, c.buildings);
    // The call is made for its side effect: it gives each place an empty trade list, which
    // `trade_tables` requires.
    realm.trade(p);
    const auto tables = trade_tables(realm.decode());
    SCOPED_TRACE(std::string(c.name) + " " + std::string(c.kind));
    EXPECT_EQ(tables->categories.at(p), c.category);
    EXPECT_EQ(tables->wares.at(p).makes, c.makes);
    EXPECT_EQ(tables->wares.at(p).needs, c.needs);
  }
}

// The match is exact, so a capital letter or a trailing blank is enough to end up as `Other`.
TEST(TradeTables, KindWordsGiveCategories) {
  const std::vector<std::pair<std::string_view, PlaceCategory>> cases = {
      {"city", PlaceCategory::City},     {"town", PlaceCategory::Town},     {"village", PlaceCategory::Village},
      {"hamlet", PlaceCategory::Hamlet}, {"ferry", PlaceCategory::Hamlet},  {"quarry", PlaceCategory::Hamlet},
      {"mill", PlaceCategory::Hamlet},   {"camp", PlaceCategory::Other},    {"", PlaceCategory::Other},
      {"City", PlaceCategory::Other},    {"town ", PlaceCategory::Other},
  };
  for (const auto& [word, category] : cases) EXPECT_EQ(category_of(word), category) << '"' << word << '"';
}

// The place starts as Grenda, a village, which would make apples and need salt, cloth and pots.
// Empty wares thus show that the bad references were read and matched nothing.
TEST(TradeTables, NameOrKindPastTheStringTableReadsAsNoWord) {
  TradeRealm realm;
  const std::uint32_t p = realm.place("Grenda", "village");
  realm.trade(p);
  // Altered after `build()`, as the builder hands out only references that exist in its text.
  auto record = std::make_shared<ov_realm::Realm>(realm.b.build());
  record->places[p].name = 1'000'000;
  record->places[p].kind = 1'000'000;
  const auto tables = trade_tables(record);
  EXPECT_EQ(tables->categories.at(p), PlaceCategory::Other);
  EXPECT_EQ(tables->wares.at(p), PlaceWares{});
}

// Covers the copying field by field. The first shop has a building and no aux, the second the
// reverse, and its −3 shows that any negative value means none, not just −1.
TEST(TradeTables, SitesKeepTheRealmEntriesGroupedByPlace) {
  TradeRealm realm;
  const std::uint32_t a = realm.place("A", "town");
  const std::uint32_t b = realm.place("B", "town");
  const std::uint32_t forge = realm.b.text("Forge");
  const std::uint32_t pack = realm.b.text("Pack");
  realm.trade(a).shops = {
      RealmShop{.value_a = a * 4096 + 1, .value_b = 2, .value_c = -1, .keeper = 1, .label = forge, .trade_kind = 0,
                .flag_a = true},
      RealmShop{.value_a = a * 4096 + 2, .value_b = -3, .value_c = 5, .keeper = 2, .label = pack, .trade_kind = 11,
                .flag_b = true},
  };
  realm.trade(a).spots = {{.x = 1.5, .z = -2.25, .dx = 1.0, .dz = 0.0}};
  realm.trade(b).shops = {RealmShop{.value_a = b * 4096, .keeper = 3, .trade_kind = 3}};
  realm.trade(b).spots = {{.x = 10, .z = 20, .dx = 0.0, .dz = -1.0}, {.x = 11, .z = 21, .dx = 0.0, .dz = 1.0}};
  const auto tables = trade_tables(realm.decode());

  ASSERT_EQ(tables->sites.size(), 3u);
  EXPECT_EQ(tables->sites[0], (TradeSite{.building = 2, .aux = std::nullopt, .site_id = a * 4096 + 1, .place = a,
                                         .keeper = 1, .name = forge, .flag0 = true, .flag1 = false, .kind = 0}));
  EXPECT_EQ(tables->sites[1], (TradeSite{.building = std::nullopt, .aux = 5, .site_id = a * 4096 + 2, .place = a,
                                         .keeper = 2, .name = pack, .flag0 = false, .flag1 = true, .kind = 11}));
  EXPECT_EQ(tables->sites[2].place, b);
  // The home place has no sites; then a's two, then b's one; one entry more than there are places.
  EXPECT_EQ(tables->site_starts, (std::vector<std::uint64_t>{0, 0, 2, 3}));
  EXPECT_EQ(tables->site_range(a), (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
  // A place past the tables yields an empty range, so a loop over it does nothing.
  EXPECT_EQ(tables->site_range(99), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  ASSERT_EQ(tables->boards.size(), 3u);
  EXPECT_EQ(tables->boards[0], (Board{.x = 1.5, .z = -2.25, .dir_x = 1.0, .dir_z = 0.0, .place = a}));
  // Boards are stored in one list across places: a's single spot is index 0 and b's two are 1 and
  // 2.
  EXPECT_EQ(tables->boards[2].place, b);
  EXPECT_EQ(tables->boards[2].x, 11.0);
}

// Keeper 2 has sites 0 and 2, and building 4 has sites 1 and 2; the lower index wins in both maps.
// Site 2 therefore appears in neither, though it is still in the site list.
TEST(TradeTables, FirstSiteOfAKeeperAndOfABuildingWins) {
  TradeRealm realm;
  const std::uint32_t a = realm.place("A", "town");
  realm.trade(a).shops = {
      RealmShop{.value_a = 4106, .value_b = -1, .keeper = 2, .trade_kind = 1},  // no building: not in by_building
      RealmShop{.value_a = 4107, .value_b = 4, .keeper = 1, .trade_kind = 2},
      RealmShop{.value_a = 4108, .value_b = 4, .keeper = 2, .trade_kind = 3},   // same building, same keeper
      RealmShop{.value_a = 4109, .value_b = 0, .keeper = 3, .trade_kind = 4},
  };
  const auto tables = trade_tables(realm.decode());
  EXPECT_EQ(tables->by_keeper, (std::map<std::uint32_t, std::uint64_t>{{1, 1}, {2, 0}, {3, 3}}));
  using Key = std::pair<std::uint32_t, std::int32_t>;
  // Building 0 is a real building, since only negative values mean none, and the map sorts it
  // ahead of building 4.
  EXPECT_EQ(tables->by_building, (std::map<Key, std::uint64_t>{{{a, 0}, 3}, {{a, 4}, 1}}));
  ASSERT_NE(tables->keeper_site(2), nullptr);
  EXPECT_EQ(tables->keeper_site(2)->site_id, 4106u);
  // No shop here has keeper 0, so the lookup answers with null instead of falling back to some
  // site.
  EXPECT_EQ(tables->keeper_site(0), nullptr);
}

// The refused shops stand before the accepted one, so its index is 0 and not 2: refused entries
// leave no gap in the site list. They must not reach the keeper or building maps either.
TEST(TradeTables, TradeKindTwelveAndAboveGiveNoSite) {
  TradeRealm realm;
  const std::uint32_t a = realm.place("A", "town");
  realm.trade(a).shops = {RealmShop{.value_a = 1, .value_b = 1, .keeper = 1, .trade_kind = 12},
                          RealmShop{.value_a = 2, .value_b = 1, .keeper = 2, .trade_kind = 255},
                          RealmShop{.value_a = 3, .value_b = 2, .keeper = 3, .trade_kind = 11}};
  const auto tables = trade_tables(realm.record());  // the decoder refuses such kinds; the build drops them too
  ASSERT_EQ(tables->sites.size(), 1u);
  EXPECT_EQ(tables->sites[0].site_id, 3u);
  EXPECT_EQ(tables->by_keeper.size(), 1u);
  EXPECT_EQ(tables->by_building.size(), 1u);
}

TEST(TradeTables, StockFollowsKindsCategoriesAndNames) {
  struct Case {
    std::string_view label;
    std::string_view name;
    std::string_view kind;
    std::vector<std::uint8_t> shops;
    std::set<ItemKind> expected;
  };
  // The shop lists hold trade kinds. Pairs of cases isolate one filter each: apples appear in the
  // bakehouse only under the name Grenda, and the three pages in the general store only in a city.
  // The fence beside a mill shows that skipping the fence doesn't end the loop over the sites.
  const std::vector<Case> cases = {
      {"fence only", "Grenda", "village", {10}, {}},
      {"fence beside a mill", "Grenda", "village", {10, 9}, {items::kFlour}},
      {"bakehouse in Grenda", "Grenda", "village", {2}, {items::kBread, items::kFlour, items::kApples}},
      {"bakehouse elsewhere", "Moen", "village", {2}, {items::kBread, items::kFlour}},
      // the smithy's graded gear names no kind
      {"smithy", "Moen", "town", {0}, {items::kTools}},
      {"general store in a town", "Moen", "town", {1},
       {items::kHealthPotion, items::kManaPotion, items::kTonic, items::kCandles, items::kSalt, items::kBread,
        items::kCheese, items::kSmokedFish, items::kTools, items::kPots, items::kCloth, items::kLantern}},
      {"general store in a city", "Moen", "city", {1},
       {items::kHealthPotion, items::kManaPotion, items::kTonic, items::kCandles, items::kSalt, items::kBread,
        items::kCheese, items::kSmokedFish, items::kTools, items::kPots, items::kCloth, items::kLantern,
        items::kPageFire, items::kPageIce, items::kPageLightning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TradeRealm realm(8);
    const std::uint32_t p = realm.place(c.name, c.kind);
    std::uint32_t keeper = 0;
    for (const std::uint8_t kind : c.shops) {
      // The id is spread by place and counted by keeper, so the shops of a case differ in both id
      // and keeper.
      realm.trade(p).shops.push_back({.value_a = 4096 * p + keeper, .keeper = keeper, .trade_kind = kind});
      ++keeper;
    }
    const auto tables = trade_tables(realm.decode());
    EXPECT_EQ(tables->stocked.at(p), c.expected);
    // A place without shops still has its entry, an empty set, so `stocked` can be indexed by any
    // place of the realm.
    EXPECT_EQ(tables->stocked.at(realm.home_place), std::set<ItemKind>{});
  }
}

// The realm has one place but three trade lists. Sites are copied for every list, while
// categories, wares and stocked goods follow the places, so a site's `place` can lie past those
// three tables.
TEST(TradeTables, ExtraTradeListsHaveSitesButNoPlaceTables) {
  TradeRealm realm;
  realm.trade(realm.home_place);
  realm.b.realm().places_trade.push_back(PlaceTrade{.shops = {{.value_a = 7, .keeper = 2, .trade_kind = 5}}});
  realm.b.realm().places_trade.push_back(PlaceTrade{});
  const auto tables = trade_tables(realm.record());
  // The three lists start at 0, 0 and 1, and one closing entry of 1 is added; with a single place
  // no more are needed.
  EXPECT_EQ(tables->site_starts, (std::vector<std::uint64_t>{0, 0, 1, 1}));
  EXPECT_EQ(tables->categories.size(), 1u);
  EXPECT_EQ(tables->wares.size(), 1u);
  EXPECT_EQ(tables->stocked.size(), 1u);
  ASSERT_NE(tables->keeper_site(2), nullptr);
  EXPECT_EQ(tables->keeper_site(2)->place, 1u);
}

// Two ways of overrunning: a run that starts inside the list but is far too long, and one that
// starts far past its end. The first must still find the boathouse, and the second must read
// nothing.
TEST(TradeTables, BuildingRunPastTheBuildingListIsCutShort) {
  TradeRealm realm;
  const std::uint32_t p = realm.place("Nowhere", "town", {"boathouse"});
  realm.trade(p);
  auto record = std::make_shared<ov_realm::Realm>(realm.b.build());
  record->places[p].building_count = 1'000;
  record->places[realm.home_place].first_building = 4'000'000'000u;
  record->places[realm.home_place].building_count = 4'000'000'000u;
  const auto tables = trade_tables(record);
  EXPECT_EQ(tables->wares.at(p).makes, Kinds{items::kSmokedFish});
}

// The system, run as the tick runs it: one schedule kept across runs.
struct BuildStage {
  ov_ecs::World world;
  // The schedule lives as long as the stage, because the system asks whether the realm changed and
  // that question only has meaning across runs of the same schedule.
  ov_ecs::Schedule schedule{"trade"};

  BuildStage() {
    // Both resources must exist before the schedule is initialized and run, as the system takes
    // them as parameters; they start empty, with no realm and no tables.
    world.insert_resource(world_data::Realm{});
    world.insert_resource(TradeData{});
    schedule.add_systems(ov_ecs::system<&build_trade_data>());
    // A fatal gtest assertion returns from the function it stands in, which a constructor doesn't
    // allow, so the failure is only recorded.
    if (!schedule.initialize(world)) ADD_FAILURE() << "the schedule doesn't build";
  }
  void install(std::shared_ptr<const ov_realm::Realm> realm) {
    world.resource_mut<world_data::Realm>().realm = std::move(realm);
  }
  // Returns the shared handle and not a reference, so a test can hold on to earlier tables and
  // compare them with those of a later run.
  std::shared_ptr<const TradeTables> run() {
    schedule.run(world);
    return world.resource<TradeData>().tables;
  }
};

// Walks through the life of the tables in one stage: none, built, kept, rebuilt, emptied. Each
// step depends on the state left by the one before, so they can't be reordered.
TEST(BuildTradeData, FollowsTheInstalledRealm) {
  TradeRealm with_trade;
  // Building 300 is carried over as a number; copying a site doesn't look the building up in the
  // realm.
  with_trade.trade(with_trade.home_place).shops = {{.value_a = 1, .value_b = 300, .keeper = 1, .trade_kind = 3}};
  const auto first = with_trade.decode();
  const auto second = with_trade.decode();  // equal content, another realm

  BuildStage stage;
  EXPECT_EQ(stage.run(), nullptr) << "no realm";
  stage.install(first);
  const auto built = stage.run();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->realm, first);
  // Compares handles: a rebuild would give equal tables at another address and fail here.
  EXPECT_EQ(stage.run(), built) << "unchanged realm";
  stage.install(first);
  EXPECT_EQ(stage.run(), built) << "the same handle installed again keeps the tables";
  stage.install(second);
  const auto rebuilt = stage.run();
  ASSERT_NE(rebuilt, nullptr);
  // `built` is still held, so the new tables can't have taken over its address and the comparison
  // is sound.
  EXPECT_NE(rebuilt, built);
  EXPECT_EQ(rebuilt->realm, second);
  EXPECT_EQ(rebuilt->sites, built->sites);
  stage.install(nullptr);
  EXPECT_EQ(stage.run(), nullptr) << "realm gone";
}

TEST(BuildTradeData, RealmWithoutTradeListsLeavesNoTables) {
  TradeRealm plain;
  BuildStage stage;
  stage.install(plain.decode());
  EXPECT_EQ(stage.run(), nullptr);
  // Without tables the early return for an unchanged realm isn't taken, so this second run goes
  // through the check for empty trade lists again and must still leave nothing.
  EXPECT_EQ(stage.run(), nullptr);
  TradeRealm with_trade;
  // Creates an empty list for the home place. The presence of a list is what counts, so tables are
  // built even though there are no shops or boards.
  with_trade.trade(with_trade.home_place);
  stage.install(with_trade.decode());
  EXPECT_NE(stage.run(), nullptr);
}

// Tests the order of systems in the real step: if boards were read before the build, the request
// would find no tables, be discarded and leave the stamp at 0.
TEST(BuildTradeData, TheTickBuildsTheTablesBeforeTheBoardsAreRead) {
  TradeRealm realm;
  realm.trade(realm.home_place).spots = {{.x = 4.0, .z = -6.0, .dx = 0.0, .dz = 1.0}};
  Simulation sim = new_simulation(OptionsRecord{});
  install_realm(sim.world, realm.decode());
  // A board request queued before the first tick finds the tables built earlier in the same tick.
  sim.world.resource_mut<UseFor>().boards.emplace_back(1, 0);
  step(sim, resources::PlayerInput{.player = 1});
  ASSERT_TRUE(sim.world.resource<TradeData>());
  EXPECT_EQ(sim.world.resource<TradeData>()->boards.size(), 1u);
  const postings::Postings& postings = sim.world.resource<postings::Postings>();
  // The board was read (the visit's stamp counted up); the posting upkeep at the end of the same tick then
  // forgot the visit, as no player 1 stands at the board. `ReadBoards` checks the visit itself.
  EXPECT_EQ(postings.visit_stamp, 1u);
  EXPECT_FALSE(postings.board_visits.contains(1));
  EXPECT_TRUE(sim.world.resource<UseFor>().boards.empty());
}

}  // namespace
}  // namespace ov_sim::systems::trade::sites
