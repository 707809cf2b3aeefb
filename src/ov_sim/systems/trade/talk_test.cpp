/*
 * Runs the talk rules against a small realm built in memory and checks what comes out, from topics
 * and offered replies to rumours, trade and knocks at doors. TalkTown sets up the world, puts a
 * talk straight into the talk map, then feeds one question or knock through the real system and
 * returns the lines it sent. Persons and places are addressed by index, so the fixture's build
 * order is part of what the tests rely on. Tables of cases that need a town build a fresh one per
 * case, because asking changes the talk, the rumour count and the landmarks heard of.
 */
#include "ov_sim/systems/trade/talk.hpp"

#include "ov_realm/sample/realm_writer.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::systems::trade::talk {
namespace {

using testing::ActsWorld;

// Persons of the talk town, by realm index.
enum Who : std::uint32_t {
  // The numbers are the order in which the fixture adds persons, and the role and name lists there
  // follow it. Everyone from kFarmer on belongs to Lia, a split that both lives_in_lia and the
  // placing of the people test with a plain comparison, so a new person of Konungsheim must go in
  // before kFarmer.
  kSmith = 0,        // keeps the smithy of Konungsheim
  kInnkeeper = 1,    // keeps its inn, answers knocks
  kChild = 2,        // a child of Konungsheim
  kGuard = 3,        // a guard of Konungsheim
  kStorekeeper = 4,  // keeps the general store, answers knocks
  kStallholder = 5,  // keeps a produce stall
  kStall2 = 6,       // keeps another produce stall
  kFence = 7,        // keeps the fence's corner
  kMerchant = 8,     // a merchant of Konungsheim who keeps nothing
  kFarmer = 9,       // a farmer of Lia
  kLiaInnkeeper = 10,
  kPersons = 11,
};

// The storekeeper keeps his shop in Konungsheim but lives in Lia: his standing there is not the door's.
bool lives_in_lia(std::uint32_t who) { return who == kStorekeeper || who >= kFarmer; }

// Konungsheim, a town at (0, 0), with a smithy at (10, 0), an inn at (0, 20), a store at (-30, 0), two
// produce stalls, a fence and a notice board at (5, 5); Lia, a village at (3000, 0) with an inn and no board.
// Landmarks: a live camp at (500, 0), a camp cleared at (1000, 0) and a cave at (0, -2000). Every person stands
// at its place's centre unless a test moves it; the knight stands at (1, 0).
struct TalkTown {
  ActsWorld w;
  std::uint32_t knight = 0;

  TalkTown() {
    ov_realm::sample::RealmBuilder b;
    // Places are numbered as they are added: Konungsheim is 0 and Lia 1. The tests write these
    // numbers bare in standing and wanted keys, in trip destinations and in the people's places,
    // so the order of the two calls must stay.
    const std::uint32_t town = b.add_place(
        {.name = b.text("Konungsheim"), .kind = b.text("town"), .centre = {0.0, 0.0}, .radius = 100});
    const std::uint32_t lia =
        b.add_place({.name = b.text("Lia"), .kind = b.text("village"), .centre = {3000.0, 0.0}, .radius = 100});
    // Buildings are counted within their place, giving smithy 0, inn 1 and store 2. The shop
    // records below point back at them, and knock() takes the same numbers, so knock(2) is the
    // store and knock(7) finds no shop.
    b.add_building(town, {.kind = b.text("smithy"), .origin = {10.0, 0.0}});
    b.add_building(town, {.kind = b.text("inn"), .origin = {0.0, 20.0}});
    b.add_building(town, {.kind = b.text("store"), .origin = {-30.0, 0.0}});
    b.add_building(lia, {.kind = b.text("inn"), .origin = {3000.0, 10.0}});
    const std::uint32_t home = b.add_household(town);
    const std::uint32_t farm = b.add_household(lia);
    const char* roles[kPersons] = {"smith",       "innkeeper", "child",    "guard",  "storekeeper", "stallholder",
                                   "stallholder", "fence",     "merchant", "farmer", "innkeeper"};
    const char* names[kPersons] = {"Arne", "Bodil", "Cato", "Dag", "Eir", "Frode", "Gro", "Hallvard",
                                   "Ivar", "Jorunn", "Kari"};
    for (std::uint32_t i = 0; i < kPersons; ++i) {
      // The id is a separate number from the index: the smith is 1000, the innkeeper 8919. Age 0
      // makes the child a child, and the farmer's 0.4 is the talk factor that lets him tell two
      // rumours.
      b.add_person(lives_in_lia(i) ? farm : home, {.id = 1000 + i * 7919,
                                               .name = b.text(names[i]),
                                               .age = static_cast<std::uint8_t>(i == kChild ? 0 : 1),
                                               .role = b.text(roles[i]),
                                               .value_b = i == kFarmer ? 0.4 : 0.0});
    }
    // One entry per place, in place order. In a shop value_a becomes the site id, so the store is
    // site 3, value_b is the building number, and flag_b marks the two Konungsheim keepers who
    // come to the door. The stalls and the fence name no building, so no knock in these tests
    // reaches them.
    b.realm().places_trade = {
        ov_realm::PlaceTrade{.shops = {{.value_a = 1, .value_b = 0, .keeper = kSmith, .trade_kind = 0},
                                       {.value_a = 2, .value_b = 1, .keeper = kInnkeeper, .trade_kind = 3,
                                        .flag_b = true},
                                       {.value_a = 3, .value_b = 2, .keeper = kStorekeeper, .trade_kind = 1,
                                        .flag_b = true},
                                       {.value_a = 4, .keeper = kStallholder, .trade_kind = 5},
                                       {.value_a = 5, .keeper = kStall2, .trade_kind = 5},
                                       {.value_a = 6, .keeper = kFence, .trade_kind = 10}},
                             .spots = {{.x = 5.0, .z = 5.0}}},
        ov_realm::PlaceTrade{.shops = {{.value_a = 4097, .value_b = 0, .keeper = kLiaInnkeeper, .trade_kind = 3}}},
    };
    const auto landmark = [&](double x, double z, const char* kind, const char* name, const char* about) {
      b.realm().sites.push_back(
          {.x = x, .z = z, .kind = b.text(kind), .name = b.text(name), .text_c = b.text(about)});
    };
    // Two camps and a cave make three landmarks for the rumours to draw on. Because the law here
    // has no towns, both camps count for the folk of Konungsheim and Lia alike.
    landmark(500.0, 0.0, "camp", "Gravhaug", "Gravhaug, a barrow where the dead walk.");
    landmark(1000.0, 0.0, "camp", "Brent leir", "A burnt camp.");
    landmark(0.0, -2000.0, "cave", "Ulvhola", "Ulvhola is a cave where wolves den. Nobody goes there.");

    // Decoding comes after the last addition to the builder, and the one realm it yields is shared
    // by the trade tables and the world's realm resource, so indices agree between them.
    const std::shared_ptr<const ov_realm::Realm> realm = b.decode();
    // Lia makes flour and Konungsheim pays well for it: the trade tip of Lia's folk.
    auto tables = std::make_shared<sites::TradeTables>(*sites::trade_tables(realm));
    // The built tables are copied first because these lists are overwritten. Clearing what
    // Konungsheim makes leaves its own folk without a trade tip, which the smith's case expects.
    tables->wares[lia].makes = {ov_rules::items::kFlour};
    tables->wares[town].needs = {ov_rules::items::kFlour};
    tables->wares[town].makes = {};
    w.world.insert_resource(sites::TradeData{std::move(tables)});
    w.world.resource_mut<world_data::Realm>().realm = realm;
    w.world.insert_resource(Trade{});
    w.world.insert_resource(postings::Postings{});
    w.world.insert_resource(shop::Shops{});
    w.world.insert_resource(law_word::LawWord{});
    w.world.insert_resource(combat::status::PlayWeather{});
    w.world.insert_resource(WorldSeed{});
    w.world.insert_resource(people::PeopleOrders{});
    // This state lies 10 m from Brent leir and has none remaining, so that camp reads as cleared.
    // No state lies near Gravhaug, and a camp without one counts as live.
    w.world.resource_mut<foes::camps::Camps>().camps.push_back({.x = 1010.0, .z = 0.0, .size = 3, .remaining = 0});
    people::People people;
    for (std::uint32_t i = 0; i < kPersons; ++i) {
      people.persons.push_back(people::placeholder(i, people.default_plan_entries));
      people::Person& p = people.persons.back();
      p.gone = 0;
      p.place = i < kFarmer ? 0 : 1;  // the storekeeper is at work in Konungsheim
      p.x = i < kFarmer ? 0.0 : 3000.0;
    }
    people.last_hour = 12.0;
    w.world.insert_resource(std::move(people));
    events::listen<TalkLine>(w.events());
    events::listen<events::DoorBarred>(w.events());
    knight = add_player(1.0, 0.0);
  }

  std::uint32_t add_player(double x, double z) {
    const std::uint32_t id = w.add_player(x, z);
    w.world.insert(w.entity(id), fighting::Gear{}, fighting::Vitals{});
    return id;
  }
  const sites::TradeTables& tables() { return *w.world.resource<sites::TradeData>().tables; }
  people::Person& person(std::uint32_t i) { return w.world.resource_mut<people::People>().persons.at(i); }
  Trade& trade() { return w.world.resource_mut<Trade>(); }
  // Opens a face-to-face talk of the knight with `who` as the talk opening would (site, open mode).
  void open(std::uint32_t who, std::uint32_t player = 0) {
    // Puts the talk in the map directly, skipping the opening rules. Mode and trade_anyway keep
    // their defaults, so a test that needs others changes the stored talk afterwards. A person who
    // keeps no site leaves the talk's site at its default, which is what the merchant is used for.
    Talk talk;
    talk.person = who;
    if (const sites::TradeSite* site = tables().keeper_site(who)) talk.site = site->site_id;
    trade().put(player == 0 ? knight : player, talk);
  }
  // Runs the trade talk with the knight asking `ask` of `who`; the lines said.
  std::vector<TalkLine> ask(std::uint32_t who, std::optional<std::uint8_t> ask) {
    // Events are cleared before and inputs after: the returned lines belong to this question
    // alone, and a later run does not see the question a second time. An empty ask is passed on as
    // it is and makes the talk end.
    w.clear_events();
    w.input(knight).talk = resources::TalkInput{.person = who, .ask = ask};
    w.run<&trade_talk>();
    w.clear_inputs();
    return w.sent<TalkLine>();
  }
  std::vector<TalkLine> ask(std::uint32_t who, TalkReply reply) { return ask(who, static_cast<std::uint8_t>(reply)); }
  // The knight knocks at building `building` of Konungsheim, at (x, z); the lines the keeper system says.
  std::vector<TalkLine> knock(std::uint32_t building, double x = 1.0, double z = 0.0) {
    // The default knock point (1, 0) is where the knight stands, and it becomes the talk's door.
    // Events are cleared here, ahead of the send, because tend() must find the knock still
    // waiting; locking 1 is the kind the keeper system accepts.
    w.clear_events();
    events::send(w.events(), events::DoorBarred{.x = x,
                                                .z = z,
                                                .player = knight,
                                                .place_code = building,
                                                .place = 0,
                                                .building = building,
                                                .locking = 1});
    return tend();
  }
  std::vector<TalkLine> tend() {
    w.run<&tend_keepers>();
    return w.sent<TalkLine>();
  }
  // The context of `who`, built inside a system run (the talk parameter lives only there).
  static std::uint32_t& asked() {
    // A system takes its parameters from the world and no plain arguments, so the person asked
    // about travels in this static and the result in the one below. Both outlive the town, and
    // context() sets the first before it runs the system.
    static std::uint32_t who = 0;
    return who;
  }
  static TalkContext& captured() {
    static TalkContext context;
    return context;
  }
  static void capture(TalkParam param) {
    captured() = build_talk_context(param, *param.data->tables, asked(), fighting::Gear{}, kTalkOpen);
  }
  TalkContext context(std::uint32_t who) {
    asked() = who;
    w.run<&TalkTown::capture>();
    // Returned as a copy, so a context kept by a test is unaffected by the next call.
    return captured();
  }
};

std::optional<std::string> topic(const TalkContext& context, std::string_view name) {
  // Keeps an absent topic apart from an empty one: null becomes none, while a topic set to an
  // empty string comes back as that string.
  const std::string* value = topic_of(context, name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(*value);
}

TEST(TalkContext, TopicsOfEachKindOfPerson) {
  using Topics = std::vector<std::pair<std::string_view, std::optional<std::string>>>;
  struct Case {
    std::string_view label;
    Who who;
    Topics topics;
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      {"the smith keeps a shop with hours; camps and the fence of Konungsheim",
       kSmith,
       {{"place", "Konungsheim"},
        {"name", "Arne"},
        {"valley", "the valley"},
        {"shop", "Smithy"},
        {"hours", "from half past six till five"},
        {"camp", "Gravhaug"},
        {"campDir", "to the east, a short walk"},
        {"cleared", "Brent leir"},
        {"fence", "Hallvard"},
        {"theft", none},
        {"tradeTip", none},
        {"from", none},
        {"fromNews", none}}},
      {"a merchant who keeps nothing keeps a produce stall's hours", kMerchant,
       {{"shop", none}, {"hours", "from seven till seven"}}},
      {"the fence is not told of himself", kFence, {{"shop", "A quiet word"}, {"fence", none}}},
      {"a child keeps nothing", kChild, {{"shop", none}, {"hours", none}, {"fence", "Hallvard"}}},
      {"Lia's farmer: a trade tip, no fence outside Konungsheim", kFarmer,
       {{"place", "Lia"},
        {"fence", none},
        {"tradeTip", "Flour is cheap in Lia. They pay well for it in Konungsheim."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TalkTown town;
    const TalkContext context = town.context(c.who);
    for (const auto& [name, value] : c.topics) {
      SCOPED_TRACE(name);
      EXPECT_EQ(topic(context, name), value);
    }
  }
}

TEST(TalkContext, TheftTravelAndTheSmallValues) {
  TalkTown town;
  // Place 0 is Konungsheim, so the smith hears of theft while the farmer, whose home is Lia, is
  // outside the alert.
  town.w.world.resource_mut<law_word::LawWord>().alert.insert(0);
  town.w.world.resource_mut<people::People>().last_hour = 26.0;  // 2 at night
  town.w.world.resource_mut<combat::status::PlayWeather>().rain = 0.3;
  // The farmer is on his way home to Lia from market in Konungsheim (errand 9).
  auto leg = std::make_shared<ov_rules::people::travel::TravelWay>();
  // The destination equals the farmer's home place, which selects the homeward phrase of errand 9.
  // He holds the trip as his current leg, hence "onRoad".
  leg->to = 1;
  leg->kind = 9;
  town.person(kFarmer).leg = leg;
  town.person(kFarmer).place = 0;
  const TalkContext farmer = town.context(kFarmer);
  EXPECT_EQ(topic(farmer, "from"), "Lia");
  EXPECT_EQ(topic(farmer, "onRoad"), "yes");
  EXPECT_EQ(topic(farmer, "going"), "Lia");
  EXPECT_EQ(topic(farmer, "journey"), "home to Lia from market");
  // Lia's farmer has both a live camp and a trade tip to pass on, so this also shows that the camp
  // comes first.
  EXPECT_EQ(topic(farmer, "fromNews"), "The dead have been seen about Gravhaug, they say.");
  EXPECT_EQ(farmer.time_of_day, 3);
  EXPECT_EQ(farmer.weather, 2);
  EXPECT_EQ(farmer.keeper, 0);

  // Going out to open country: "the woods"; the errand's outward phrase.
  leg->to = -1;
  // The farmer holds this same trip object, so the change reaches him without setting his leg
  // again. Destination -1 cannot be his home, which leaves the outward phrase, and errand 6 has no
  // place to fill in.
  leg->kind = 6;
  const TalkContext woodcutter = town.context(kFarmer);
  EXPECT_EQ(topic(woodcutter, "going"), "the woods");
  EXPECT_EQ(topic(woodcutter, "journey"), "cutting wood up the road");

  const TalkContext smith = town.context(kSmith);
  EXPECT_EQ(topic(smith, "theft"), "yes");
  EXPECT_EQ(topic(smith, "theftWhere"), "neighbours");
  EXPECT_EQ(smith.keeper, 1);
  EXPECT_EQ(smith.role, "smith");
  EXPECT_EQ(smith.place_kind, "town");
  EXPECT_EQ(town.context(kFence).keeper, 0);
}

TEST(TalkContext, SetTopicReplacesInPlaceOrAppends) {
  TalkContext context;
  set_topic(context, "a", "1");
  set_topic(context, "b", "2");
  set_topic(context, "a", "3");
  ASSERT_EQ(context.variables.size(), 2u);
  EXPECT_EQ(context.variables[0].first, "a");
  EXPECT_EQ(context.variables[0].second, "3");
}

TEST(FarPhrase, DistancesAndDirections) {
  struct Case {
    double dx;
    double dz;
    std::string_view direction;
    std::string_view distance;
  };
  // Pairs on both sides of a bound fix where the wording changes: 899 is still a short walk and
  // 900 no longer, 1999 is an hour or so and 2000 a couple of hours. Negative z is north. The
  // diagonal of 6000 and 6000 is about 8485 in a straight line.
  const Case cases[] = {
      {899.0, 0.0, "east", "a short walk"},
      {900.0, 0.0, "east", "an hour or so on foot"},
      {0.0, -1999.0, "north", "an hour or so on foot"},
      {0.0, 2000.0, "south", "a couple of hours on foot"},
      {-3500.0, 0.0, "west", "half a day on foot"},
      {6000.0, -6000.0, "north-east", "a long day's walk"},
      {-100.0, 100.0, "south-west", "a short walk"},
      {-100.0, -100.0, "north-west", "a short walk"},
      {100.0, 100.0, "south-east", "a short walk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dz);
    const FarPhrase far = far_phrase(10.0, 20.0, 10.0 + c.dx, 20.0 + c.dz);
    EXPECT_EQ(far.direction, c.direction);
    EXPECT_EQ(far.distance, c.distance);
  }
}

TEST(SayLine, RepliesOfferedByModeDoorAndSite) {
  using R = TalkReply;
  struct Case {
    std::string_view label;
    Who who;
    std::uint8_t mode;
    bool door;
    bool trade_anyway;
    TalkReply ask;
    std::vector<TalkReply> replies;
  };
  // Replies are compared as a list, so their order matters as well as which are offered. Trade
  // comes first when the person keeps a site and trade_anyway is set; coldness removes work, news
  // and rumours, fear leaves bye, and a door takes away jobs.
  const Case cases[] = {
      {"open talk with a keeper who is not at work", kSmith, kTalkOpen, false, false, R::Work,
       {R::Work, R::News, R::Rumour, R::Jobs, R::Inn, R::Smith, R::Shops, R::Bye}},
      {"the keeper trades anyway", kSmith, kTalkOpen, false, true, R::Work,
       {R::Trade, R::Work, R::News, R::Rumour, R::Jobs, R::Inn, R::Smith, R::Shops, R::Bye}},
      {"no site: never trade, whatever trade_anyway says", kMerchant, kTalkOpen, false, true, R::Work,
       {R::Work, R::News, R::Rumour, R::Jobs, R::Inn, R::Smith, R::Shops, R::Bye}},
      {"cold: nothing of work, news or rumours", kSmith, kTalkCold, false, true, R::Work,
       {R::Trade, R::Jobs, R::Inn, R::Smith, R::Shops, R::Bye}},
      {"afraid: bye only", kSmith, kTalkAfraid, false, true, R::Work, {R::Bye}},
      {"through a door: no jobs", kSmith, kTalkOpen, true, true, R::Work,
       {R::Trade, R::Work, R::News, R::Rumour, R::Inn, R::Smith, R::Shops, R::Bye}},
      {"bye: no replies", kSmith, kTalkOpen, false, true, R::Bye, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TalkTown town;
    town.open(c.who);
    Talk& talk = town.trade().talks.at(town.knight);
    talk.mode = c.mode;
    talk.trade_anyway = c.trade_anyway ? 1 : 0;
    if (c.door) talk.door = DoorPoint{1.0, 0.0};
    const std::vector<TalkLine> said = town.ask(c.who, c.ask);
    ASSERT_EQ(said.size(), 1u);
    std::vector<std::uint8_t> replies;
    for (const TalkReply r : c.replies) replies.push_back(static_cast<std::uint8_t>(r));
    EXPECT_EQ(said[0].choices, replies);
    EXPECT_EQ(said[0].mode, c.mode);
    EXPECT_EQ(said[0].player, town.knight);
    EXPECT_EQ(said[0].person, static_cast<std::uint32_t>(c.who));
    // A work or bye answer is heard even through a door, but only face to face does the person attend.
    EXPECT_EQ(town.w.sent<events::PersonCall>().size(), c.door && c.ask == R::Bye ? 0u : 1u);
    EXPECT_EQ(town.w.world.resource<people::PeopleOrders>().list.size(), c.door ? 0u : 1u);
  }
}

TEST(SayLine, TheSameKeyNeverRepeatsTheLineSaidLastWhenAnotherFits) {
  TalkTown town;
  town.open(kGuard);
  std::string previous;
  for (int i = 0; i < 8; ++i) {
    const std::vector<TalkLine> said = town.ask(kGuard, TalkReply::Jobs);  // three watch lines fit
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].text, previous);
    previous = said[0].text;
  }
  EXPECT_EQ(town.trade().talks.at(town.knight).lines, 8u);
}

TEST(SayLine, TheRollHangsOnPlayerPersonCounterAndKey) {
  // The base roll is compared with calls that change one argument at a time, so a failing line
  // names the argument that was ignored. The result is repeatable to the last bit, hence the exact
  // comparison.
  const double roll = line_roll(3, 1234, 1, "greet");
  EXPECT_EQ(roll, line_roll(3, 1234, 1, "greet"));
  EXPECT_NE(roll, line_roll(4, 1234, 1, "greet"));
  EXPECT_NE(roll, line_roll(3, 1235, 1, "greet"));
  EXPECT_NE(roll, line_roll(3, 1234, 2, "greet"));
  EXPECT_NE(roll, line_roll(3, 1234, 1, "bye"));
  EXPECT_GE(roll, 0.0);
  EXPECT_LT(roll, 1.0);
}

TEST(TradeTalk, ExactLinesOfSingleFittingAnswers) {
  struct Case {
    std::string_view label;
    Who who;
    TalkReply ask;
    std::string_view text;
  };
  const Case cases[] = {
      {"no smith in Lia: the nearest place with one", kFarmer, TalkReply::Smith,
       "No smith in Lia. Nearest is at Konungsheim, to the west, a couple of hours on foot."},
      {"no board in Lia", kFarmer, TalkReply::Jobs, "nothing-checked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TalkTown town;
    town.open(c.who);
    const std::vector<TalkLine> said = town.ask(c.who, c.ask);
    ASSERT_EQ(said.size(), 1u);
    // The marker text sends the case to the looser check below. The board at (5, 5) is 2995 m west
    // of Lia's centre, worded as 3 km.
    if (c.text != "nothing-checked") {
      EXPECT_EQ(said[0].text, c.text);
    } else {
      // Two lines fit; both name the board's place and the way to it in metres.
      EXPECT_NE(said[0].text.find("Konungsheim, 3 km west"), std::string::npos) << said[0].text;
    }
    EXPECT_EQ(said[0].talk_mode, static_cast<std::uint8_t>(TalkMode::Answer));
  }
}

TEST(TradeTalk, InnkeeperIsHereAndShopsAreNamedOnceEach) {
  TalkTown town;
  town.open(kInnkeeper);
  const std::vector<TalkLine> inn = town.ask(kInnkeeper, TalkReply::Inn);
  ASSERT_EQ(inn.size(), 1u);
  // A talk remembers under a topic's key the name of the line said last, so the choice can be
  // checked apart from its wording.
  EXPECT_EQ(town.trade().talks.at(town.knight).said.at("inn"), "i4");
  EXPECT_EQ(inn[0].text, "You're standing in it, friend.");

  // Asking for shops never gives "here": the store and one produce stall, the second stall of the same kind
  // skipped, the smithy, inn and fence left out.
  const std::vector<TalkLine> shops = town.ask(kInnkeeper, TalkReply::Shops);
  ASSERT_EQ(shops.size(), 1u);
  // The store is 30 m west of the town's centre, where the innkeeper stands, and is worded as
  // about forty paces.
  EXPECT_NE(shops[0].text.find("A Produce stall stall in the market just there; and the General store west, about "
                               "forty paces"),
            std::string::npos)
      << shops[0].text;
  // Searches again from one character past the first match, so a second produce stall anywhere
  // later in the line would fail this.
  EXPECT_EQ(shops[0].text.find("Produce stall stall", shops[0].text.find("Produce stall stall") + 1),
            std::string::npos);
}

TEST(TradeTalk, RumoursRevealLandmarksUntilThePersonKnowsNoMore) {
  TalkTown town;
  town.open(kChild);
  const std::vector<TalkLine> first = town.ask(kChild, TalkReply::Rumour);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].rumour, 1u);
  const world_data::Found& found = town.w.world.resource<world_data::Found>();
  ASSERT_EQ(found.rumoured.size(), 1u);
  EXPECT_EQ(first[0].landmark, found.rumoured[0]);
  EXPECT_TRUE(found.found.empty()) << "a site heard of is no waystone found";
  // The count is kept under the person who tells, so the merchant asked later starts from nothing
  // told.
  EXPECT_EQ(town.trade().rumours.at(kChild), 1u);

  // A child knows one rumour.
  const std::vector<TalkLine> second = town.ask(kChild, TalkReply::Rumour);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, "Nothing! Nothing ever happens!");
  EXPECT_EQ(second[0].rumour, 0u);

  // Anyone else's rumour never picks the landmark found; with every landmark found or explored, none is left.
  town.open(kMerchant);
  // A merchant knows four rumours, so when he has nothing to tell further down it is because the
  // landmarks have run out, not his count.
  const std::vector<TalkLine> other = town.ask(kMerchant, TalkReply::Rumour);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].rumour, 1u);
  EXPECT_NE(other[0].landmark, first[0].landmark);
  world_data::Found& explored = town.w.world.resource_mut<world_data::Found>();
  // A single cell 10000 m wide starting at -5000 runs to 5000 both ways and covers the landmarks
  // at (500, 0), (1000, 0) and (0, -2000). Marking it explored leaves nothing to reveal.
  explored.side = 1;
  explored.cell = 10000.0;
  explored.origin = -5000.0;
  explored.explored = {1};
  const std::vector<TalkLine> none = town.ask(kMerchant, TalkReply::Rumour);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].rumour, 0u);
  EXPECT_EQ(town.w.world.resource<world_data::Found>().rumoured.size(), 2u);
}

TEST(TradeTalk, RumoursKnownByRoleAgeAndTalkFactor) {
  struct Case {
    std::string_view label;
    std::string_view role;
    std::uint8_t age;
    double talk;
    std::uint32_t known;
  };
  // The order of the tests matters: role first, so a child ferryman knows 4, then age, so a
  // talkative elder knows 3 and a talkative child 1, and the talk factor last. There 0.39 gives 1
  // and 0.4 gives 2, while 0.8 and 1.0 both give 3.
  const Case cases[] = {
      {"a hermit", "hermit", 1, 0.0, 4},
      {"a hunter, talkative or not", "hunter", 2, 1.0, 4},
      {"a porter", "porter", 1, 0.0, 4},
      {"an old merchant: the role comes first", "merchant", 3, 0.0, 4},
      {"a child ferryman: the role comes first", "ferryman", 0, 0.0, 4},
      {"an innkeeper", "innkeeper", 1, 0.0, 6},
      {"the old", "farmer", 3, 1.0, 3},
      {"a child", "child", 0, 1.0, 1},
      {"t 0", "farmer", 1, 0.0, 1},
      {"t 0.39", "smith", 2, 0.39, 1},
      {"t 0.4", "smith", 1, 0.4, 2},
      {"t 1.0", "guard", 1, 1.0, 3},
      {"a negative t reads as 0", "farmer", 2, -0.5, 1},
      {"no role text", "", 1, 0.8, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(rumours_known(c.role, c.age, c.talk), c.known) << c.label;
}

TEST(TradeTalk, TheRealmPersonsTalkFactorSetsHowManyRumoursTheyTell) {
  TalkTown town;
  // The Lia farmer's file record carries 0.4 in its unsigned thousandths field: two rumours.
  town.open(kFarmer);
  for (int k = 0; k < 2; ++k) {
    const std::vector<TalkLine> told = town.ask(kFarmer, TalkReply::Rumour);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rumour, 1u) << k;
  }
  const std::vector<TalkLine> spent = town.ask(kFarmer, TalkReply::Rumour);
  ASSERT_EQ(spent.size(), 1u);
  EXPECT_EQ(spent[0].rumour, 0u);
  EXPECT_EQ(town.trade().rumours.at(kFarmer), 2u);
}

TEST(TradeTalk, TradeByStandingAndTheFence) {
  struct Case {
    std::string_view label;
    Who who;
    double standing;
    bool anyway;
    std::string_view said_key;
    std::uint8_t traded;
  };
  // The bound itself refuses: -15 is turned down while -14.9 trades, the same limit the keepers
  // use at a knock. The smith is not at work here, so his shop opens through trade_anyway, and the
  // visit then counts as after hours.
  const Case cases[] = {
      {"standing -15 refuses", kSmith, -15.0, true, "tradeRefused", 0},
      {"standing -14.9 trades", kSmith, -14.9, true, "trade", 1},
      {"the fence", kFence, 0.0, true, "fence", 1},
      {"a keeper not at work is shut", kSmith, 0.0, false, "tradeShut", 0},
      {"no site is shut", kMerchant, 0.0, true, "tradeShut", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TalkTown town;
    // Standing is keyed by place and then player, the reverse of the law's wanted marks, which put
    // the player first.
    town.w.world.resource_mut<people::People>().standing[{0, town.knight}] = c.standing;
    town.open(c.who);
    town.trade().talks.at(town.knight).trade_anyway = c.anyway ? 1 : 0;
    const std::vector<TalkLine> said = town.ask(c.who, TalkReply::Trade);
    ASSERT_EQ(said.size(), 1u);
    const Talk& talk = town.trade().talks.at(town.knight);
    EXPECT_TRUE(talk.said.contains(std::string(c.said_key)));
    EXPECT_EQ(talk.traded, c.traded);
    EXPECT_EQ(said[0].talk_mode,
              static_cast<std::uint8_t>(c.traded != 0 ? TalkMode::TradeOpened : TalkMode::Answer));
    // An opened trade leaves the shop an open visit at the talk's site; a refused or shut one leaves none.
    const shop::Shops& shops = town.w.world.resource<shop::Shops>();
    if (c.traded != 0) {
      ASSERT_TRUE(shops.visits.contains(town.knight));
      const shop::ShopVisit& visit = shops.visits.at(town.knight);
      EXPECT_TRUE(visit.open);
      EXPECT_EQ(visit.site, talk.site);
      EXPECT_EQ(visit.after_hours, c.anyway);
    } else {
      EXPECT_FALSE(shops.visits.contains(town.knight));
    }
  }
}

TEST(TradeTalk, TheWatchTakesOnOnlyPlayersTheLawDoesNotWant) {
  TalkTown town;
  town.open(kGuard);
  ASSERT_EQ(town.ask(kGuard, TalkReply::Jobs).size(), 1u);
  EXPECT_TRUE(town.trade().talks.at(town.knight).said.contains("jobsWatch"));
  const postings::Postings& postings = town.w.world.resource<postings::Postings>();
  ASSERT_TRUE(postings.board_visits.contains(town.knight));
  // The visit is limited to the watch's postings, and the stamp stands at 1 after a first visit.
  EXPECT_EQ(postings.board_visits.at(town.knight).watch_only, 1);
  EXPECT_EQ(postings.board_visits.at(town.knight).stamp, 1u);

  TalkTown wanted;
  // A second town is used so the board visit and said lines of the first cannot leak in. Ten marks
  // in place 0 make the knight wanted where the guard serves, and no board visit may be left
  // behind.
  wanted.w.world.resource_mut<law_word::LawWord>().wanted[{wanted.knight, 0}] = 10.0;
  wanted.open(kGuard);
  ASSERT_EQ(wanted.ask(kGuard, TalkReply::Jobs).size(), 1u);
  EXPECT_TRUE(wanted.trade().talks.at(wanted.knight).said.contains("jobsWanted"));
  EXPECT_TRUE(wanted.w.world.resource<postings::Postings>().board_visits.empty());
}

TEST(TradeTalk, TalksEndOrStayByTheInput) {
  TalkTown town;
  town.open(kSmith);
  // Another person named: nothing changes.
  EXPECT_TRUE(town.ask(kInnkeeper, TalkReply::Work).empty());
  EXPECT_EQ(town.trade().talks.at(town.knight).person, kSmith);
  // No ask, or an ask past the replies: the talk ends silently.
  EXPECT_TRUE(town.ask(kSmith, std::nullopt).empty());
  EXPECT_FALSE(town.trade().talks.contains(town.knight));
  town.open(kSmith);
  EXPECT_TRUE(town.ask(kSmith, 9).empty());
  EXPECT_FALSE(town.trade().talks.contains(town.knight));
  // Bye: said, then dropped.
  town.open(kSmith);
  const std::vector<TalkLine> bye = town.ask(kSmith, TalkReply::Bye);
  ASSERT_EQ(bye.size(), 1u);
  EXPECT_EQ(bye[0].talk_mode, static_cast<std::uint8_t>(TalkMode::Ends));
  EXPECT_FALSE(town.trade().talks.contains(town.knight));
}

TEST(TradeTalk, ATalkWithAPersonNoOneKnowsEndsWithoutAWord) {
  TalkTown town;
  // The first index past the persons and the largest one a 32-bit number holds. Building a context
  // for either would be fatal, so the talk has to be ended before that step.
  for (const std::uint32_t stranger : {static_cast<std::uint32_t>(kPersons), 0xFFFFFFFFu}) {
    Talk talk;
    talk.person = stranger;
    town.trade().put(town.knight, talk);
    EXPECT_TRUE(town.ask(stranger, TalkReply::Work).empty());
    EXPECT_FALSE(town.trade().talks.contains(town.knight));
  }
}

// Runs `talk_mode_of` inside a system (the talk parameter lives only there).
struct ModeProbe {
  // The same device as in TalkTown: statics carry the two inputs in and the mode out, and the test
  // sets both inputs ahead of the run.
  static std::uint32_t& person() {
    static std::uint32_t p = 0;
    return p;
  }
  static std::uint32_t& player() {
    static std::uint32_t p = 0;
    return p;
  }
  static std::uint8_t& mode() {
    static std::uint8_t m = 0;
    return m;
  }
  static void run(TalkParam param) { mode() = talk_mode_of(param, person(), player()); }
};

TEST(TalkMode, ByLawStandingAndHeed) {
  struct Case {
    std::string_view label;
    Who who;
    double wanted = 0.0;
    std::optional<double> standing;
    std::optional<std::pair<double, double>> heed;  // first (offence), second (fear)
    std::uint8_t mode;
  };
  // The cases sit on the bounds: standing -8 is cold and -7.9 is not, 1 mark is cold, and 10
  // frighten an ordinary person but leave a guard cold. Offence and fear are not simply added,
  // since 2.9 and 2.9 stays open while 4 and 1 is cold.
  const Case cases[] = {
      {"a stranger talks freely", kSmith, 0.0, {}, {}, kTalkOpen},
      {"wanted: an ordinary keeper is afraid", kSmith, 10.0, {}, {}, kTalkAfraid},
      {"wanted: a guard is cold", kGuard, 10.0, {}, {}, kTalkCold},
      {"marks of 1 make anyone cold", kSmith, 1.0, {}, {}, kTalkCold},
      {"standing -8 is cold", kSmith, 0.0, -8.0, {}, kTalkCold},
      {"standing -7.9 is not", kSmith, 0.0, -7.9, {}, kTalkOpen},
      {"heed 4 and 1 is cold", kSmith, 0.0, {}, std::pair{4.0, 1.0}, kTalkCold},
      {"heed 4 and 1 makes a guard cold too", kGuard, 0.0, {}, std::pair{4.0, 1.0}, kTalkCold},
      {"fear 3 frightens", kSmith, 0.0, {}, std::pair{0.0, 3.0}, kTalkAfraid},
      {"offence 6 frightens", kSmith, 0.0, {}, std::pair{6.0, 0.0}, kTalkAfraid},
      {"heed below every bound", kSmith, 0.0, {}, std::pair{2.9, 2.9}, kTalkOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TalkTown town;
    if (c.wanted > 0.0) town.w.world.resource_mut<law_word::LawWord>().wanted[{town.knight, 0}] = c.wanted;
    if (c.standing) town.w.world.resource_mut<people::People>().standing[{0, town.knight}] = *c.standing;
    if (c.heed) {
      people::HeedMemory& memory = town.w.world.resource_mut<people::People>().heed_memory[{c.who, town.knight}];
      memory.offence = c.heed->first;
      memory.fear = c.heed->second;
    }
    ModeProbe::person() = c.who;
    ModeProbe::player() = town.knight;
    town.w.run<&ModeProbe::run>();
    EXPECT_EQ(ModeProbe::mode(), c.mode);
  }
}

TEST(Keepers, KnocksAnsweredByStandingAndLaw) {
  struct Case {
    std::string_view label;
    double standing;
    double wanted;
    std::string_view said_key;
    bool let_in;
  };
  // The storekeeper works in Konungsheim but lives in Lia, which separates two questions: standing
  // is looked up where the door is, place 0, and the law where the keeper lives, place 1. The
  // third case has a good enough standing at the door and is still refused.
  const Case cases[] = {
      {"standing -14.9 is let in", -14.9, 0.0, "knock", true},
      {"standing -15 is turned away", -15.0, 0.0, "knockRefused", false},
      {"wanted where the keeper lives: turned away", 0.0, 10.0, "knockRefused", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TalkTown town;
    town.w.world.resource_mut<people::People>().standing[{0, town.knight}] = c.standing;
    if (c.wanted > 0.0) town.w.world.resource_mut<law_word::LawWord>().wanted[{town.knight, 1}] = c.wanted;
    town.open(kSmith);  // an earlier talk: replaced when let in, ended when turned away
    town.trade().talks.at(town.knight).said["news"] = "n1";
    const std::vector<TalkLine> said = town.knock(2);  // the store
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].unseen, 1);
    EXPECT_EQ(said[0].talk_mode, static_cast<std::uint8_t>(TalkMode::ThroughDoor));
    EXPECT_EQ(said[0].person, kStorekeeper);
    // A voice through the door neither calls nor orders a person, unlike a face-to-face answer.
    EXPECT_TRUE(town.w.sent<events::PersonCall>().empty());
    EXPECT_TRUE(town.w.world.resource<people::PeopleOrders>().list.empty());
    ASSERT_EQ(town.trade().talks.contains(town.knight), c.let_in);
    if (c.let_in) {
      const Talk& talk = town.trade().talks.at(town.knight);
      EXPECT_EQ(talk.person, kStorekeeper);
      EXPECT_EQ(talk.site, 3u);
      EXPECT_EQ(talk.door, (DoorPoint{1.0, 0.0}));
      EXPECT_EQ(talk.trade_anyway, 1);
      EXPECT_EQ(talk.said.at("news"), "n1");  // the lines said so far are carried over
      EXPECT_TRUE(talk.said.contains(std::string(c.said_key)));
    }
  }
}

TEST(Keepers, NobodyAnswersAtADoorItsKeeperDoesNotKeep) {
  TalkTown town;
  town.open(kInnkeeper);
  // The smithy lacks the flag that lets a keeper answer, so a line is sent without opening a talk.
  // It still names the smith as its person, though he does not come.
  const std::vector<TalkLine> once = town.knock(0);  // the smithy does not answer knocks
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once[0].person, kSmith);
  EXPECT_TRUE(once[0].choices.empty());
  EXPECT_EQ(once[0].talk_mode, static_cast<std::uint8_t>(TalkMode::ThroughDoor));
  EXPECT_FALSE(once[0].text.empty());
  // The player's talk is left alone, and the same knock in the same tick gets the same line.
  EXPECT_EQ(town.trade().talks.at(town.knight).person, kInnkeeper);
  // The clock does not move between the two knocks, and the roll depends on it along with the
  // player and the keeper, so the line must repeat.
  const std::vector<TalkLine> again = town.knock(0);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, once[0].text);
  // Knocks at doors without a shop, or by no player, are ignored.
  EXPECT_TRUE(town.knock(7).empty());
}

TEST(Keepers, TalksEndWhenThePlayerLeavesTheDoorOrThePerson) {
  struct Case {
    std::string_view label;
    bool door;
    // Measured along x with the door at 1 and the smith at 0, so the 5 m reach ends at 6.0 for a
    // door talk and at 5.0 otherwise.
    double player_x;
    std::uint8_t combat_state = 0;
    bool person_gone = false;
    bool kept;
  };
  // The bounds belong to the talk: exactly 5 m and combat state 10 keep it. A door talk is
  // anchored to the door point, so the person leaving does not end it, while a face-to-face talk
  // needs the person present.
  const Case cases[] = {
      {"5.0 m from the door keeps the talk", true, 6.0, 0, false, true},
      {"5.01 m from the door ends it", true, 6.01, 0, false, false},
      {"5.0 m from the person keeps it", false, 5.0, 0, false, true},
      {"5.01 m from the person ends it", false, 5.01, 0, false, false},
      {"combat state 10 keeps it", false, 1.0, 10, false, true},
      {"combat state 11 ends it", false, 1.0, 11, false, false},
      {"the person went away", false, 1.0, 0, true, false},
      {"a door talk outlives the person's going", true, 1.0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TalkTown town;
    town.open(kSmith);
    if (c.door) town.trade().talks.at(town.knight).door = DoorPoint{1.0, 0.0};
    town.w.get<components::Body>(town.knight)->x = c.player_x;
    town.w.get<fighting::Combat>(town.knight)->state = c.combat_state;
    town.person(kSmith).gone = c.person_gone ? 1 : 0;
    town.w.clear_events();
    // Ending a talk this way is silent: no farewell line is sent.
    EXPECT_TRUE(town.tend().empty());
    EXPECT_EQ(town.trade().talks.contains(town.knight), c.kept);
  }
  // A talk of a player id nobody has, or of a person the people do not have, ends.
  TalkTown town;
  town.open(kSmith, 999);
  Talk stranger;
  stranger.person = kPersons + 5;
  // The two talks end for different reasons in one walk over the map: player 999 has no entity,
  // and person 16 has no slot among the people.
  town.trade().put(town.knight, stranger);
  town.tend();
  EXPECT_TRUE(town.trade().talks.empty());
}

}  // namespace
}  // namespace ov_sim::systems::trade::talk
