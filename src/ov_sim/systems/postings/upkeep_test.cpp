/*
 * Runs the posting upkeep as the one system of a small world and checks, tick by tick, what it
 * leaves in the camps, foes, players and postings. The tests write records straight into the
 * shared resources or send events, run a tick and compare the resources afterwards. An event sent
 * before a tick is seen by that tick alone, because the helper clears the channels after the run.
 * Several tests need more than one tick, since a run leaves the foe map, the camp limit or the day
 * mark that a later run relies on. The last test counts heap allocations instead of results.
 */
#include "ov_sim/systems/postings/upkeep.hpp"

#include "ov_base/testing/counting_new.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/postings/events.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/testing/board_realm.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace ov_sim::systems::postings {
namespace {

using foes::camps::Camp;
using foes::camps::Camps;
using ov_rules::items::ItemStack;
using ov_rules::items::kLetter;
using ov_rules::items::StackState;

// A world with the upkeep's resources over a small realm: a town, a village, a cave near (1000, 0).
struct UpkeepWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"upkeep"};

  UpkeepWorld() {
    testing::BoardRealm r;
    r.place("Ashby", "town", 0.0, 0.0);
    r.place("Brook", "village", 2000.0, 0.0);
    r.person("Bea", "smith", 1);
    r.site("cave", "Wolfden", 1000.0, 0.0);
    ov_realm::Cave cave;
    cave.position = {1000.0, 0.0};
    cave.tunnel = {
        {.x = 1001.0, .y = -1.0, .z = 1.0}, {.x = 1002.0, .y = -2.5, .z = 2.0}, {.x = 1003.0, .y = -4.0, .z = 3.0}};
    // The last section gives the size pair (10, 0) that the camp test works through. With three
    // tunnel points the index is held to 1, so a camp in this cave stands at the middle point,
    // (1002, -2.5, 2).
    cave.nodes = {{.size_a = 3.0, .size_b = 9.0}, {.size_a = 10.0, .size_b = 0.0}};
    r.realm.caves.push_back(cave);
    world.insert_resource(trade::sites::TradeData{r.tables()});
    world.insert_resource(Tuning::defaults());
    // Day 4 is also the default day on which take() marks a posting as taken, so its age is 0 and
    // nothing expires unless a test moves the clock.
    world.insert_resource(DayClock{.day = 4});
    world.insert_resource(ids::Ids{});
    world.insert_resource(Postings{});
    world.insert_resource(Camps{});
    world.insert_resource(events::Events{});
    auto& events = world.resource_mut<events::Events>();
    // The first four kinds are what the tests feed to the upkeep; PostingEvent is what it sends
    // back and tick() collects.
    events::listen<combat::BlowLanded>(events);
    events::listen<combat::FoeSlain>(events);
    events::listen<foes::camps::CampCleared>(events);
    events::listen<trade::TalkLine>(events);
    events::listen<PostingEvent>(events);
    schedule.add_systems(ov_ecs::system<&tend_postings>());
    // An EXPECT is used because an ASSERT returns from the function, which a constructor does not
    // allow.
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  Postings& postings() { return world.resource_mut<Postings>(); }
  Camps& camps() { return world.resource_mut<Camps>(); }
  ids::Ids& ids() { return world.resource_mut<ids::Ids>(); }

  // Call this before adding a posting's camp, so that the realm's camps take the indices 0 to n -
  // 1. Size and remaining count are 4, so a realm camp taken by mistake would show as a changed
  // count.
  void realm_camps(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      camps().camps.push_back(Camp{.x = 100.0 * static_cast<double>(i), .level = 3, .size = 4, .remaining = 4});
    }
  }

  // The letters go into bag slot 3 as one stack, so a hand-over has to lower a count and not just
  // empty a slot.
  ov_ecs::Entity player(std::uint32_t id, double x, double z, std::uint32_t letters = 0) {
    fighting::Gear gear;
    if (letters > 0) gear.bag[3] = ItemStack{.state = StackState::Bound, .count = letters, .kind = kLetter};
    const ov_ecs::Entity e = world.spawn(components::Player{}, components::Id{id}, components::Body{.x = x, .z = z},
                                         fighting::Combat{}, std::move(gear));
    // The entity must be in the id map as well as in the world: postings, blows and camps name
    // players and foes by number.
    ids().map.emplace(id, e);
    return e;
  }

  // Starts at level 1 with current and maximum health equal, so that strengthening shows in both.
  // Without a Player component the entity matches the query for foes.
  ov_ecs::Entity foe(std::uint32_t id, double health) {
    const ov_ecs::Entity e = world.spawn(components::Id{id}, fighting::Foe{.damage_factor = 1.0, .foe_level = 1},
                                         components::Health{health, health});
    ids().map.emplace(id, e);
    return e;
  }

  // A taken posting of `kind`.
  OpenPosting& take(std::uint32_t id, NoticeKind kind, double x = 1000.0, double z = 0.0, std::uint32_t day = 4) {
    OpenPosting p;
    p.notice =
        Notice{.taken = day, .x = x, .z = z, .id = id, .level = 12, .pay = 50, .kind = static_cast<std::uint8_t>(kind)};
    // Person 0 is Bea, the only person of the realm, who lives at Brook.
    if (kind == NoticeKind::Letter) p.notice.recipient = 0;
    postings().open_postings.push_back(p);
    // The reference points into the list of open postings, which may move when it grows. Callers
    // change the posting in the same expression, before another is taken.
    return postings().open_postings.back();
  }

  template <class E>
  void send(const E& event) {
    events::send(world.resource_mut<events::Events>(), event);
  }

  std::vector<PostingEvent> sent;  // the posting events of the last tick

  void tick() {
    schedule.run(world);
    auto& events = world.resource_mut<events::Events>();
    const std::span<const PostingEvent> posted = events::read<PostingEvent>(events);
    // The events are copied out before the channels are cleared, because the span only views the
    // channel's storage.
    sent.assign(posted.begin(), posted.end());
    for (auto& [key, channel] : events.channels) channel->clear();
    events.log.clear();
  }

  // Adds up stack counts, not slots: one slot holding two letters gives 2.
  std::size_t letters_of(ov_ecs::Entity e) {
    std::size_t n = 0;
    for (const ItemStack& s : world.get<fighting::Gear>(e)->bag) {
      if (!s.is_empty() && s.kind == kLetter) n += s.count;
    }
    return n;
  }
};

TEST(PostingUpkeep, CampsAreMadeForBeastPostingsAndTakenBack) {
  UpkeepWorld w;
  w.realm_camps(2);
  w.take(10, NoticeKind::Landmark);
  w.take(11, NoticeKind::Landmark, 5000.0, 0.0);
  w.postings().beasts = {11, 99, 10};  // 99 names no posting
  w.tick();
  const Postings& p = w.world.resource<Postings>();
  // No limit was set beforehand, so the first tick took the two camps then present as the realm's.
  // Slots from 2 upward belong to postings.
  EXPECT_EQ(p.camp_limit, 2u);
  EXPECT_TRUE(p.beasts.empty());
  ASSERT_EQ(w.camps().camps.size(), 4u);
  EXPECT_EQ(p.open_postings[1].camp_link, 2u);  // served first
  EXPECT_EQ(p.open_postings[0].camp_link, 3u);
  // Far from any cave the camp stands on the posting's point, on the ground.
  const Camp& open_ground = w.camps().camps[2];
  EXPECT_EQ(open_ground.x, 5000.0);
  EXPECT_FALSE(open_ground.floor);
  EXPECT_EQ(open_ground.size, 1u);
  EXPECT_EQ(open_ground.remaining, 1u);
  EXPECT_TRUE(open_ground.named);
  EXPECT_FALSE(open_ground.active);
  EXPECT_EQ(open_ground.level, 12u);
  // Near the cave: the last section has u = 10, v = 0, three tunnel points: t = min(3.5, 1), point 1.
  const Camp& in_cave = w.camps().camps[3];
  EXPECT_EQ(in_cave.x, 1002.0);
  EXPECT_EQ(in_cave.z, 2.0);
  EXPECT_EQ(in_cave.floor, -2.5);
  EXPECT_EQ(in_cave.band, 2);  // a plain cave at level 12: a great bear

  // Giving up the first posting frees its camp; the next request takes the highest free slot.
  w.camps().camps[3].foes = {700};
  // Gives the camp a living foe, so that taking the camp back has something to remove from the
  // world.
  w.foe(700, 10.0);
  // The closed copy keeps camp link 3, which is how the upkeep learns which camp to take back. It
  // is copied before the erase, which would shift posting 11 into index 0.
  w.postings().closed_postings.push_back(w.postings().open_postings[0]);
  w.postings().open_postings.erase(w.postings().open_postings.begin());
  w.tick();
  EXPECT_TRUE(w.world.resource<Postings>().closed_postings.empty());
  EXPECT_EQ(w.camps().camps[3].remaining, 0u);
  EXPECT_EQ(w.camps().camps[3].size, 0u);
  EXPECT_TRUE(w.camps().camps[3].foes.empty());
  EXPECT_FALSE(w.ids().map.contains(700));  // its foe left the world
  w.take(12, NoticeKind::Landmark, 1000.0, 10.0);
  w.postings().beasts = {12};
  w.tick();
  EXPECT_EQ(w.world.resource<Postings>().open_postings.back().camp_link, 3u);
  EXPECT_EQ(w.camps().camps.size(), 4u);
  // With both posting slots in use a new one is appended; the realm's camps are never taken.
  w.take(13, NoticeKind::Landmark, 3000.0, 0.0);
  w.postings().beasts = {13};
  w.tick();
  EXPECT_EQ(w.world.resource<Postings>().open_postings.back().camp_link, 4u);
  EXPECT_EQ(w.camps().camps[0].remaining, 4u);
  // A second request for a posting that holds a camp makes none.
  w.postings().beasts = {13};
  w.tick();
  EXPECT_EQ(w.world.resource<Postings>().open_postings.back().camp_link, 4u);
  EXPECT_EQ(w.camps().camps.size(), 5u);
}

TEST(PostingUpkeep, BlowsAndKillsOnPostedFoesCreditPlayers) {
  UpkeepWorld w;
  w.realm_camps(1);
  w.camps().camps[0].foes = {300, 301};
  w.foe(300, 10.0);
  w.foe(301, 10.0);
  w.player(1, 0.0, 0.0);
  w.player(2, 0.0, 0.0);
  w.take(20, NoticeKind::Camp).notice.camp = 0;
  w.tick();  // builds the foe map
  EXPECT_EQ(w.world.resource<Postings>().foe_postings, (std::map<std::uint32_t, std::uint32_t>{{300, 20}, {301, 20}}));
  w.send(combat::BlowLanded{.attacker = 1, .target = 300});
  w.send(combat::BlowLanded{.attacker = 55, .target = 300});  // a person, not a player
  // Attacker 0 names no player, so this blow adds nobody; player 2 is credited through the kill
  // below.
  w.send(combat::BlowLanded{.attacker = 0, .target = 301});
  w.send(combat::FoeSlain{.attacker = 2, .foe = 301});
  w.tick();
  EXPECT_EQ(w.world.resource<Postings>().open_postings[0].credited, (std::set<std::uint32_t>{1, 2}));
  // A camp posting never changes its foes' health.
  EXPECT_EQ(w.world.get<components::Health>(w.ids().map.at(300))->maximum, 10.0);
}

// The same foe with 10 health is tried against three camp bands at level 12, each in a fresh world
// so that no foe map carries over from the case before.
TEST(PostingUpkeep, TheFoesOfAPostingsCampAreStrengthenedOnce) {
  struct Case {
    std::uint8_t band;
    double health;
  };
  for (const Case c : {Case{0, 20.0}, Case{1, 25.0}, Case{2, 13.0}}) {
    SCOPED_TRACE(int{c.band});
    UpkeepWorld w;
    w.realm_camps(1);
    // Set by hand because the posting's camp is already in the list. Left unset, the first tick
    // would count both camps as the realm's.
    w.postings().camp_limit = 1;
    w.camps().camps.push_back(Camp{.foes = {400}, .level = 12, .size = 1, .remaining = 1, .band = c.band});
    w.take(30, NoticeKind::Landmark).camp_link = 1;
    const ov_ecs::Entity foe = w.foe(400, 10.0);
    w.tick();
    const auto* health = w.world.get<components::Health>(foe);
    EXPECT_EQ(health->maximum, c.health);
    EXPECT_EQ(health->current, c.health);
    EXPECT_EQ(w.world.get<fighting::Foe>(foe)->foe_level, 12u);
    EXPECT_EQ(w.world.get<fighting::Foe>(foe)->stored_health, c.health);
    // Puts the old maximum back as a marker. If the second tick strengthened the foe again, 10
    // would not survive.
    w.world.get_mut<components::Health>(foe)->maximum = 10.0;
    w.tick();
    EXPECT_EQ(w.world.get<components::Health>(foe)->maximum, 10.0);
  }
}

TEST(PostingUpkeep, AClearedCampFulfilsTheFirstPostingAndCreditsPlayersNear) {
  UpkeepWorld w;
  w.realm_camps(1);
  w.postings().camp_limit = 1;
  w.camps().camps.push_back(Camp{.foes = {500}, .x = 50.0, .level = 12, .size = 1, .remaining = 1});
  w.foe(500, 10.0);
  // The two players stand 79 and 81 from the cleared point, one on each side of the credit
  // distance.
  w.player(1, 79.0, 0.0);
  w.player(2, 0.0, 81.0);
  w.take(40, NoticeKind::Camp).notice.camp = 0;
  w.take(41, NoticeKind::Camp).notice.camp = 0;
  w.take(42, NoticeKind::Landmark).camp_link = 1;
  w.send(foes::camps::CampCleared{.x = 0.0, .z = 0.0, .camp = 0});
  w.send(foes::camps::CampCleared{.x = 0.0, .z = 0.0, .camp = 1});
  w.tick();
  const Postings& p = w.world.resource<Postings>();
  EXPECT_EQ(p.open_postings[0].notice.delivered, 1);
  EXPECT_EQ(p.open_postings[0].credited, (std::set<std::uint32_t>{1}));
  // Postings 40 and 41 name the same camp, and one clearing fulfils just the first of them in list
  // order.
  EXPECT_EQ(p.open_postings[1].notice.delivered, 0);
  EXPECT_EQ(p.open_postings[2].notice.delivered, 1);
  // Fulfilling a posting that holds its own camp also gives that camp back: the link is dropped,
  // the count becomes 0 and foe 500 leaves the world.
  EXPECT_FALSE(p.open_postings[2].camp_link);
  EXPECT_EQ(w.camps().camps[1].remaining, 0u);
  EXPECT_FALSE(w.ids().map.contains(500));
  ASSERT_EQ(w.sent.size(), 2u);
  EXPECT_EQ(w.sent[0].id, 40u);
  EXPECT_EQ(w.sent[0].kind, static_cast<std::uint8_t>(PostingEventKind::Done));
  EXPECT_EQ(w.sent[0].text, "The dead camped east of Ashby");
  EXPECT_EQ(w.sent[0].town, "Ashby");
  EXPECT_EQ(w.sent[1].id, 42u);
  // A done posting is not fulfilled again; the next one for the camp is.
  w.send(foes::camps::CampCleared{.camp = 0});
  w.tick();
  EXPECT_EQ(w.world.resource<Postings>().open_postings[1].notice.delivered, 1);
}

TEST(PostingUpkeep, GreetingTheRecipientHandsOverOneLetter) {
  UpkeepWorld w;
  // The carrier holds two letters, so the test can tell handing over one from emptying the stack.
  const ov_ecs::Entity carrier = w.player(1, 2000.0, 0.0, 2);
  const ov_ecs::Entity empty = w.player(2, 2000.0, 0.0);
  w.player(3, 2000.0, 70.0);
  w.take(50, NoticeKind::Letter);
  w.send(trade::TalkLine{.player = 2, .person = 0, .talk_mode = 0});  // no letter: nothing
  w.tick();
  EXPECT_EQ(w.world.resource<Postings>().open_postings[0].notice.delivered, 0);
  w.send(trade::TalkLine{.player = 1, .person = 0, .talk_mode = 1});  // not a greeting
  w.send(trade::TalkLine{.player = 1, .person = 7, .talk_mode = 0});  // not the recipient
  w.tick();
  EXPECT_EQ(w.world.resource<Postings>().open_postings[0].notice.delivered, 0);
  w.send(trade::TalkLine{.player = 1, .person = 0, .talk_mode = 0});
  w.tick();
  const OpenPosting& done = w.world.resource<Postings>().open_postings[0];
  EXPECT_EQ(done.notice.delivered, 1);
  // Players 2 and 3 carried nothing and are credited for being near; player 3 stands 70 from the
  // carrier.
  EXPECT_EQ(done.credited, (std::set<std::uint32_t>{1, 2, 3}));
  ASSERT_EQ(w.sent.size(), 1u);
  // The event names the player who handed the letter over, not the others credited.
  EXPECT_EQ(w.sent[0].player, 1u);
  EXPECT_EQ(w.sent[0].text, "A letter to Bea the smith at Brook");
  EXPECT_EQ(w.letters_of(carrier), 1u);
  EXPECT_EQ(w.letters_of(empty), 0u);
}

TEST(PostingUpkeep, PostingsExpireWhenTheirDaysAreRun) {
  UpkeepWorld w;
  w.postings().camp_limit = 0;
  w.player(1, 0.0, 0.0);
  // Player 1 has no letter, so the search for one to take back must pass over the first player and
  // reach this one.
  const ov_ecs::Entity holder = w.player(2, 0.0, 0.0, 1);
  w.take(60, NoticeKind::Letter, 2000.0, 0.0, 4);
  w.take(61, NoticeKind::Landmark, 3000.0, 0.0, 5);
  w.take(62, NoticeKind::Camp, 0.0, 0.0, 4).notice.delivered = 1;   // done: never expires
  w.take(63, NoticeKind::Goods, 0.0, 0.0, 4).notice.taken.reset();  // never taken: never expires
  w.postings().beasts = {61};
  w.world.resource_mut<DayClock>().day = 7;
  w.tick();  // the first tick only notes the day, whatever it is
  EXPECT_EQ(w.world.resource<Postings>().open_postings.size(), 4u);
  EXPECT_EQ(w.world.resource<Postings>().day_mark, 7u);
  // Moving from day 7 back to 6 also moves the day mark. Without that, the return to day 7 below
  // would not count as a new day and the letter would stay.
  w.world.resource_mut<DayClock>().day = 6;  // a day of age 2 for the letter
  w.tick();
  EXPECT_EQ(w.world.resource<Postings>().open_postings.size(), 4u);
  w.world.resource_mut<DayClock>().day = 7;  // age 3 for the letter, 2 for the beast
  w.tick();
  ASSERT_EQ(w.world.resource<Postings>().open_postings.size(), 3u);
  EXPECT_EQ(w.world.resource<Postings>().open_postings[0].notice.id, 61u);
  EXPECT_EQ(w.letters_of(holder), 0u);  // the first player carrying a letter gave it back
  ASSERT_EQ(w.sent.size(), 1u);
  EXPECT_EQ(w.sent[0].id, 60u);
  EXPECT_EQ(w.sent[0].kind, static_cast<std::uint8_t>(PostingEventKind::Lapsed));
  // The link is copied now because the next tick removes the posting that holds it. Taken on day
  // 5, that posting reaches age 3 on day 8.
  const std::uint64_t link = *w.world.resource<Postings>().open_postings[0].camp_link;
  w.world.resource_mut<DayClock>().day = 8;
  w.tick();
  ASSERT_EQ(w.world.resource<Postings>().open_postings.size(), 2u);
  EXPECT_EQ(w.camps().camps[link].remaining, 0u);  // the beast's camp was taken back
}

// Distances are measured from the visit's default point. Players at 5.9 and at exactly 6 keep
// their visits, and 6.5 loses it. Player 3 stands at the point but is down, and id 9 has no
// player, so both visits are forgotten.
TEST(PostingUpkeep, BoardVisitsEndWhenThePlayerWalksAwayOrFalls) {
  UpkeepWorld w;
  w.player(1, 5.9, 0.0);
  w.player(2, 0.0, 6.5);
  const ov_ecs::Entity down = w.player(3, 0.0, 0.0);
  w.world.get_mut<fighting::Combat>(down)->state = 11;
  w.player(4, 6.0, 0.0);
  for (const std::uint32_t id : {1u, 2u, 3u, 4u, 9u}) w.postings().board_visits[id] = BoardVisit{.stamp = id};
  w.tick();
  std::vector<std::uint32_t> kept;
  for (const auto& [id, visit] : w.world.resource<Postings>().board_visits) kept.push_back(id);
  EXPECT_EQ(kept, (std::vector<std::uint32_t>{1, 4}));
}

// With empty trade data the tick leaves everything as it was: the camp limit stays unset and the
// closed posting waits in its list for a later tick.
TEST(PostingUpkeep, NothingHappensWithoutTradeTables) {
  UpkeepWorld w;
  w.world.insert_resource(trade::sites::TradeData{});
  w.realm_camps(2);
  w.postings().closed_postings.push_back(OpenPosting{});
  w.tick();
  EXPECT_FALSE(w.world.resource<Postings>().camp_limit);
  EXPECT_EQ(w.world.resource<Postings>().closed_postings.size(), 1u);
}

TEST(PostingUpkeep, AQuietTickAllocatesNothing) {
  UpkeepWorld w;
  w.realm_camps(2);
  w.camps().camps[0].foes = {300};
  w.foe(300, 10.0);
  for (std::uint32_t id = 1; id <= 16; ++id) {
    w.player(id, 3.0 * id, 0.0, 1);
    // Each visit lies where its player stands, so all sixteen are checked every tick and none is
    // dropped.
    w.postings().board_visits[id] = BoardVisit{.x = 3.0 * id};
  }
  w.take(70, NoticeKind::Camp).notice.camp = 0;
  w.take(71, NoticeKind::Letter);
  w.take(72, NoticeKind::Landmark, 5000.0, 0.0);
  w.postings().beasts = {72};
  // The early ticks make the camp for posting 72, fill the foe map and let the scratch lists grow
  // to their lasting size.
  for (int i = 0; i < 5; ++i) w.tick();  // warm-up
  const std::size_t probe_before = ov_base::testing::allocations();
  auto probe = std::make_unique<int>(1);
  // Without this check a counter that never moves would let the zero below pass for the wrong
  // reason.
  ASSERT_GT(ov_base::testing::allocations(), probe_before) << "the count works";
  const std::size_t before = ov_base::testing::allocations();
  // The schedule is run directly, so the count leaves out the reading and clearing that tick()
  // does.
  for (int i = 0; i < 30; ++i) w.schedule.run(w.world);
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
}

}  // namespace
}  // namespace ov_sim::systems::postings
