/*
 * Pins the player's notices by exact wording: each event or notice goes in with a known player id,
 * and the result is compared with the full expected text. The larger tables run through
 * `make_notice` or `law_notice` row by row, with the row's name or index printed when it fails.
 * The door test builds a small realm by hand, because its answer depends on the shops of the
 * building as well as on the event. The helpers are also called directly for forms the tables do
 * not reach. The last tests send events through `offer_events` into one feed, where an earlier
 * call affects what a later one raises, so their steps must stay in order.
 */
#include "ov_app/play/notices.hpp"

#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/acts/death_drops.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/life/inns.hpp"
#include "ov_sim/systems/player/spells.hpp"
#include "ov_sim/systems/postings/events.hpp"
#include "ov_sim/systems/trader/dealings.hpp"
#include "ov_sim/systems/travel.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace ov_app::play::notices {
namespace {

namespace sys = ov_sim::systems;
using ov_platform::input::InputDevice;
using ov_sim::events::Event;

// The id passed to `make_notice` as the player. `kOther` just has to differ from it, so that a row
// can show what happens to an event about somebody else.
constexpr std::uint32_t kMe = 7;
constexpr std::uint32_t kOther = 9;
constexpr std::uint8_t kSword = 1;

// Expected texts take the item's name from the rules' table, so renaming the item breaks no test
// here; the words and counts around the name are what is pinned.
std::string sword_name() { return std::string(ov_rules::items::item_def(kSword).name); }

// The realm stays null, the experience and curve empty, the position at the origin and the device
// at keyboard and mouse. Tests that need something else change their own copy.
NoticeContext base_context() {
  NoticeContext c;
  c.map_label = "M";
  c.interact_label = "E";
  c.sheathe_label = "H";
  // The cut and the beard cost the same here, so a paid price of 20 matches both; the "a fresh
  // cut" row shows that the cut is then the one named.
  c.barber = {.cut = 20, .colour = 10, .beard = 20};
  // The default is true, under which `offer_events` gives no bare-steel warning; the fixture below
  // relies on this being cleared.
  c.engaged = false;
  return c;
}

// A posting event of `kind` by `actor` (fields without defaults are set by hand).
sys::postings::PostingEvent posting(std::uint8_t kind, std::uint32_t actor, std::string text = "Wolves") {
  sys::postings::PostingEvent e;
  e.kind = kind;
  e.player = actor;
  // Town, message, amount and item are left for the rows to fill in, since they matter to some
  // kinds and not to others.
  e.text = std::move(text);
  return e;
}

struct NoticeCase {
  const char* name;
  Event event;
  Notice expect;
};

// Whole notices are compared, so a row fails on the wrong kind (a line where a banner is due) even
// when the words are right.
TEST(MakeNoticeTest, EventsOfTheFrameGiveTheirTexts) {
  const std::string sword = sword_name();
  // Several rows sit on an edge. A chest at exactly 60 m is silent while one at 59.9 m is told, so
  // the limit is strict. Mana of 12.5 must read 13, where rounding halves to even would give 12. A
  // count of 1 drops the multiplier. Postings differ by kind: taken and paid are told to everyone
  // in other words, while a message to another player gives nothing.
  const std::vector<NoticeCase> cases = {
      {"gold", Event(sys::items::LootTaken{.player = kMe, .count = 5, .kind = ov_rules::items::kGold}),
       Notice::line("+5 gold")},
      {"one item", Event(sys::items::LootTaken{.player = kMe, .count = 1, .kind = kSword}), Notice::line(sword)},
      {"three items", Event(sys::items::LootTaken{.player = kMe, .count = 3, .kind = kSword}),
       Notice::line(sword + " \u00d7 3")},
      {"another finder", Event(sys::items::LootTaken{.player = kOther, .count = 3, .kind = kSword}), Notice::none()},
      {"sold one", Event(sys::trader::SoldToTrader{.player = kMe, .count = 1, .coins = 4, .kind = kSword}),
       Notice::line("Sold " + sword + ": +4 gold")},
      {"sold two", Event(sys::trader::SoldToTrader{.player = kMe, .count = 2, .coins = 8, .kind = kSword}),
       Notice::line("Sold 2 \u00d7 " + sword + ": +8 gold")},
      {"bought", Event(sys::trader::BoughtFromTrader{.player = kMe, .price = 12, .kind = kSword}),
       Notice::line("Bought: " + sword + " (\u221212 gold)")},
      {"chest at 60 m", Event(sys::items::ChestPlaced{.x = 60.0, .z = 0.0, .tier = 2}), Notice::none()},
      {"great chest under 60 m", Event(sys::items::ChestPlaced{.x = 0.0, .z = 59.9, .tier = 2}),
       Notice::line("A great chest appears")},
      {"chest", Event(sys::items::ChestPlaced{.x = 3.0, .tier = 1}), Notice::line("A chest appears")},
      {"nobody else up", Event(sys::life::InnNight{.player = kMe, .count = 0}),
       Notice::line("You sleep till morning, and wake whole")},
      {"two still up", Event(sys::life::InnNight{.player = kMe, .count = 2}),
       Notice::line("A bed for the night: waiting for the others (2 still up)")},
      {"wake at the shrine with a pack",
       Event(sys::acts::WokeUp{.place = "the shrine", .player = kMe, .gold_lost = 5, .stacks_lost = 1}),
       Notice::line("You wake at the shrine. Your pack (5 gold and 1 thing) lies where you fell, marked on your map")},
      {"wake in a town", Event(sys::acts::WokeUp{.place = "Ashford", .player = kMe}), Notice::line("You wake in Ashford")},
      {"a fresh cut", Event(sys::barber::BarberResult{.player = kMe, .price = 20, .result = sys::barber::BarberOutcome::Done}),
       Notice::line("A fresh cut \u00b7 20 gold")},
      {"another caster", Event(sys::player::NoSpellbook{.player = kOther}), Notice::none()},
      {"no staff", Event(sys::player::NoSpellbook{.player = kMe}), Notice::line("You need a staff to cast")},
      {"camp of anyone", Event(sys::foes::camps::CampCleared{.players = {kOther}}), Notice::line("Camp cleared")},
      {"healed by a friend", Event(sys::player::Healed{.amount = 5.0, .target = kMe, .healer = kOther}),
       Notice::line("Healed by a friend")},
      {"healed oneself", Event(sys::player::Healed{.amount = 5.0, .target = kMe, .healer = kMe}), Notice::none()},
      {"mana rounds halves away", Event(sys::items::ItemUsed{.mana = 12.5, .player = kMe}), Notice::line("+13 mana")},
      {"no mana", Event(sys::items::ItemUsed{.health = 10.0, .player = kMe}), Notice::none()},
      {"posting taken by me", Event(posting(0, kMe)),
       Notice::line("You took: Wolves")},
      {"posting taken by another", Event(posting(0, kOther)),
       Notice::line("Someone took: Wolves")},
      {"posting done",
       Event([] { auto e = posting(2, kMe); e.town = "Ashford"; return e; }()),
       Notice::banner("Done", "Wolves \u00b7 to be paid in Ashford")},
      {"posting paid to me with an item",
       Event([] { auto e = posting(3, kMe); e.amount = 30; e.item = kSword; return e; }()),
       Notice::banner("+30 gold", "Wolves and " + sword)},
      {"posting paid to others", Event(posting(3, kOther)),
       Notice::line("Paid: Wolves")},
      {"posting message of another", Event([] { auto e = posting(5, kOther); e.message = "No"; return e; }()),
       Notice::none()},
  };
  // The position is the origin, so a chest's coordinates in the table are its distance from the
  // player: x = 60 with z = 0 is 60 m away.
  const NoticeContext context = base_context();
  for (const NoticeCase& c : cases) {
    EXPECT_EQ(make_notice(c.event, kMe, context), c.expect) << c.name;
  }
}

TEST(MakeNoticeTest, TravelRefusalsByReason) {
  // The index is the numeric value of the reason, so the order here must follow the enum: r = 3 is
  // cast to the reason that reads "You haven’t found that waystone yet". A reason inserted in the
  // middle shifts all the texts after it, and one added at the end goes untested until it gets a
  // row.
  const std::array<const char*, 8> texts = {
      "There are no waystones here",         "Travel from a waystone",    "No such waystone",
      "You haven\u2019t found that waystone yet", "You\u2019re already there", "You can\u2019t travel now",
      "Dismount to travel",                  "You can\u2019t travel with enemies near"};
  for (std::size_t r = 0; r < texts.size(); ++r) {
    const Event e(sys::travel::TravelFailed{.player = kMe, .reason = static_cast<sys::travel::TravelReason>(r)});
    EXPECT_EQ(make_notice(e, kMe, base_context()), Notice::line(texts[r])) << r;
  }
}

// A shut door the player pressed: "It is locked" for a door locked to every press; else "You knock" exactly where
// the keepers answer a knock (a door barred by its hours, the first shop of its building in the trade list
// of a kind the trade keeps, that shop's door-answering bit), and nobody comes anywhere else. A household's
// flag byte (its no-keeper bit) opens no door.
TEST(MakeNoticeTest, ABarredDoorIsAKnockWhereTheShopsKeeperAnswersIt) {
  ov_realm::Realm realm;
  // This household belongs to place 1 and building 2, the pair that `barred(2, 1)` names. Its flag
  // is set to show that it does not turn the answer into a knock.
  realm.households.push_back({.place = 1, .value_a = 2, .flag = true});
  // Two entries, so that index 1 exists for the place the doors name; entry 0 stays without shops.
  realm.places_trade.resize(2);
  // `value_b` is the building a shop stands in, matched against the event's building. Order
  // matters for building 4: the first shop there does not answer and the later one would, so the
  // expected "asleep" proves that the first decides. Swapping the two would lose that check.
  realm.places_trade[1].shops = {
      {.value_a = 4097, .value_b = 3, .trade_kind = 0, .flag_b = true},   // the smithy, its keeper answers
      {.value_a = 4098, .value_b = 4, .trade_kind = 1, .flag_b = false},  // a shop shut till morning
      {.value_a = 4099, .value_b = 5, .trade_kind = 12, .flag_b = true},  // no kind the trade keeps
      {.value_a = 4100, .value_b = 4, .trade_kind = 3, .flag_b = true},   // behind the first shop of building 4
      {.value_a = 4101, .value_b = -1, .trade_kind = 1, .flag_b = true},  // a stall in no building
  };
  // The place code packs place and building into one number: place 1, building 3 gives 1 * 2048 +
  // 3 = 2051. The place and building fields repeat the same values and must agree with it, which
  // is why both are derived from the one argument.
  const auto barred = [](std::uint32_t building, std::uint8_t locking, std::uint32_t player = kMe) {
    return Event(ov_sim::events::DoorBarred{.player = player, .has_owner = 1, .owner = 0,
                                            .place_code = 1 * 2048 + building, .place = 1, .building = building,
                                            .locking = locking});
  };
  const Notice knock = Notice::line("You knock");
  const Notice asleep = Notice::line("Barred from inside: they are asleep");
  // The first three rows keep the smithy and change the locking: 1 gives the knock, 2 the locked
  // line, 3 the sleepers, even though its keeper answers. The rows after them hold the locking at
  // 1 and change the building, so the shop data alone decides, and the last changes the player.
  const std::vector<NoticeCase> cases = {
      {"the smithy at night", barred(3, 1), knock},
      {"the smithy locked", barred(3, 2), Notice::line("It is locked")},
      {"the smithy barred to every press", barred(3, 3), asleep},
      {"a shop whose keeper does not answer", barred(4, 1), asleep},
      {"a shop of no kind the trade keeps", barred(5, 1), asleep},
      {"the house of a no-keeper household", barred(2, 1), asleep},
      {"a building of no shop", barred(9, 1), asleep},
      {"another player's knock", barred(3, 1, kOther), Notice::none()},
  };
  NoticeContext context = base_context();
  // The context borrows the realm, which must outlive the calls below.
  context.realm = &realm;
  for (const NoticeCase& c : cases) {
    EXPECT_EQ(make_notice(c.event, kMe, context), c.expect) << c.name;
  }
  // Without a realm no shop can be looked up, so the smithy that gave a knock now falls back to
  // the sleepers. The locked answer needs the event alone and stays the same.
  const NoticeContext without_realm = base_context();
  EXPECT_EQ(make_notice(barred(3, 1), kMe, without_realm), asleep) << "before the realm is read";
  EXPECT_EQ(make_notice(barred(3, 2), kMe, without_realm), Notice::line("It is locked"));
}

TEST(MakeNoticeTest, LawNoticesBySubKind) {
  using ov_sim::events::LawNotice;
  // Sets what all rows share, then lets the row adjust the rest. The default `fill` is an empty
  // function, and calling one throws, hence the test before the call.
  const auto law = [](std::uint8_t kind, std::function<void(LawNotice&)> fill = nullptr) {
    LawNotice n;
    n.place_name = "Ashford";
    n.player = kMe;
    n.kind = kind;
    if (fill) fill(n);
    return n;
  };
  const std::string sword = sword_name();
  // An empty optional means that the kind shows nothing, which is different from showing an empty
  // line.
  struct Row {
    LawNotice notice;
    std::optional<std::string> expect;
  };
  // Row k must hold kind k, because the loop reports the index as the sub-kind. Goods are pairs of
  // item kind and count: {0, 12} reads "12 gold", while {kSword, 2} reads as the name and "× 2".
  // `amount` is gold in some kinds and hours in others (6 and 8), and `detail` is capitalised when
  // it opens the sentence.
  const std::vector<Row> rows = {
      {law(0, [](LawNotice& n) { n.crime = 7; n.amount = 40; }), "Seen murder! 40 gold on your head in Ashford"},
      {law(1, [](LawNotice& n) { n.crime = 1; n.amount = 15; }),
       "Your breaking in in Ashford was found out, and laid at your door: 15 gold"},
      {law(2, [&](LawNotice& n) { n.detail = "the watch's chest"; n.goods = {{kSword, 2}}; }),
       "The watch's chest, locked: " + sword + " \u00d7 2. Hold Use to force it."},
      {law(3, [](LawNotice& n) { n.goods = {{0, 12}}; n.flag = 1; }), "Took 12 gold (stolen)"},
      {law(4), std::nullopt},
      {law(5, [](LawNotice& n) { n.amount = 30; }), "Paid 30 gold. Square with Ashford."},
      {law(6, [](LawNotice& n) { n.amount = 8; }), "The door shuts on you (8 hours). The watch keeps your things."},
      {law(7), "Let out, square with Ashford."},
      {law(8, [](LawNotice& n) { n.amount = 6; }), "Taken to the cell in Ashford: 6 hours."},
      {law(9, [](LawNotice& n) { n.amount = 80; }),
       "Out of the cell! 80 gold on your head in Ashford. Your things are in the watch's chest."},
      {law(10, [](LawNotice& n) { n.goods = {{0, 3}}; }), "The watch's chest gives: 3 gold."},
      {law(11), "You ran. The bounty in Ashford grows."},
      {law(12), "Steel on the watch! The bounty in Ashford doubles."},
      {law(13, [](LawNotice& n) { n.detail = "the north gate"; }), "Turned back at the north gate: wanted in Ashford"},
      {law(14, [](LawNotice& n) { n.detail = "wanted"; }), "The door is shut in your face: wanted in Ashford"},
      {law(15), "The lock gives."},
      {law(16), "You leave the lock alone."},
      {law(17), "\u201cI don't buy what was stolen in this valley.\u201d"},
      {law(18), "Got a key"},
      {law(19), "You yield. The watch takes your steel."},
      {law(20), "Struck down by the watch. You come to in the cell."},
      {law(21), "The watch of Ashford has lost you. Your bounty stays."},
      {law(22, [](LawNotice& n) { n.crime = 7; }), "Someone lies dead. Murder."},
      {law(23), "The gates of Ashford are shut!"},
      {law(24), "One of their kin swears to see you dead."},
      {law(25), "Someone's body has been found in Ashford."},
  };
  // Keeps the table complete for kinds 0 to 25; a dropped row would otherwise shift the later
  // indices unnoticed.
  ASSERT_EQ(rows.size(), 26u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // With no realm to name people from, the victims in kinds 22 and 25 read "Someone".
    EXPECT_EQ(law_notice(rows[k].notice, nullptr), rows[k].expect) << "sub-kind " << k;
  }
  // The other forms of the kinds that have two.
  EXPECT_EQ(law_notice(law(0, [](LawNotice& n) { n.detail = "helper"; n.amount = 5; }), nullptr),
            "Seen helping: 5 gold on your head in Ashford");
  // Crime 255 selects the form with no known culprit, which leaves out the sum.
  EXPECT_EQ(law_notice(law(1, [](LawNotice& n) { n.crime = 255; }), nullptr),
            "Your theft in Ashford was found out. Nobody knows who.");
  // For kind 2 the wording depends on the detail text itself: with no goods listed, the watch's
  // chest is "Locked", while the larder below has "nothing worth taking". With goods, the larder
  // offers them at once and the chest asks to be forced.
  EXPECT_EQ(law_notice(law(2, [](LawNotice& n) { n.detail = "the watch's chest"; }), nullptr),
            "The watch's chest. Locked.");
  EXPECT_EQ(law_notice(law(2, [](LawNotice& n) { n.detail = "the larder"; n.goods = {{0, 2}}; n.flag = 1; }), nullptr),
            "The larder: 2 gold. Use again to take (stealing).");
  EXPECT_EQ(law_notice(law(2, [](LawNotice& n) { n.detail = "the larder"; }), nullptr),
            "The larder: nothing worth taking.");
  // Taking nothing gives no line at all, rather than a "Took" with nothing after it.
  EXPECT_EQ(law_notice(law(3), nullptr), std::nullopt);
  EXPECT_EQ(law_notice(law(14), nullptr), "The door is shut in your face: you're not welcome in Ashford");
  EXPECT_EQ(law_notice(law(22), nullptr), "Someone goes down, out cold.");
  // A law notice is an emphasised line.
  EXPECT_EQ(make_notice(Event(law(15)), kMe, base_context()), Notice::emphasised("The lock gives."));
  // `law_notice` is not told who the player is, so leaving out other people's notices falls to
  // `make_notice`.
  EXPECT_EQ(make_notice(Event(law(15)), kOther, base_context()), Notice::none());
}

TEST(NoticeHelpersTest, BarberNamesTheWorkByItsPrice) {
  // Three different prices, so that each names one kind of work without a tie. The first check
  // below passes its own prices to cover the tie between cut and beard.
  const BarberPrices prices{.cut = 20, .colour = 10, .beard = 15};
  EXPECT_EQ(barber_notice(20, 2, {.cut = 20, .colour = 10, .beard = 20}), "A fresh cut \u00b7 20 gold");
  EXPECT_EQ(barber_notice(15, 2, prices), "A beard to be proud of \u00b7 15 gold");
  EXPECT_EQ(barber_notice(10, 2, prices), "A new colour \u00b7 10 gold");
  // 35 is the cut and the beard together (20 + 15) and equals no single price, so the general
  // wording is used.
  EXPECT_EQ(barber_notice(35, 2, prices), "A fresh look \u00b7 35 gold");
  EXPECT_EQ(barber_notice(0, 0, prices), "The barber works at a city inn, by day");
  EXPECT_EQ(barber_notice(0, 1, prices), "Not enough gold for the barber");
}

// The map label matters on keyboard and mouse alone; the pad and touch answers ignore it. On touch
// the place hint is an empty string, so it can be appended to a place's name as it is.
TEST(NoticeHelpersTest, KeyHintsFollowTheDevice) {
  EXPECT_EQ(map_key_hint(InputDevice::KeyboardMouse, "M"), "M");
  EXPECT_EQ(map_key_hint(InputDevice::Gamepad, "M"), "hold View");
  EXPECT_EQ(map_key_hint(InputDevice::Touch, "M"), "open the map");
  EXPECT_EQ(place_found_hint(InputDevice::KeyboardMouse, "M"), " (M: map)");
  EXPECT_EQ(place_found_hint(InputDevice::Gamepad, "M"), " (hold View: map)");
  EXPECT_EQ(place_found_hint(InputDevice::Touch, "M"), "");
}

TEST(NoticeHelpersTest, ASkillRiseNamesTheAttributesItLifted) {
  const std::vector<double> curve = ov_rules::progress::level_thresholds(ov_rules::progress::kDefaultProgressParams).thresholds;
  // All four totals are zero, yet the lines below reach level 10: the risen skill's level comes
  // from the argument, not from its total. From the sums noted below, a melee level adds 0.7
  // Strength and 0.3 Dexterity to a base of 10. Level 10 lands exactly on 17.0 and 13.0, so a sum
  // a hair too low would lose both attributes.
  const ov_rules::progress::Experience none{};
  // Melee from 9 to 10: Strength 16.3 -> 17.0 and Dexterity 12.7 -> 13.0 cross a whole number.
  EXPECT_EQ(skill_rise_line(0, 10, none, curve), "Melee rose to level 10 \u00b7 Strength 17, Dexterity 13");
  // Melee from 1 to 2: Strength 10.7 -> 11.4 only.
  EXPECT_EQ(skill_rise_line(0, 2, none, curve), "Melee rose to level 2 \u00b7 Strength 11");
  // Ranged from 0 to 1: Dexterity 10.7, Strength 10.3: nothing whole rose.
  EXPECT_EQ(skill_rise_line(1, 1, none, curve), "Ranged rose to level 1");
  // Without the totals the attributes cannot be worked out, so the line stops after the level even
  // though the curve is given.
  EXPECT_EQ(skill_rise_line(3, 4, std::nullopt, curve), "Combat Magic rose to level 4");
}

// A frame's events through the feed's events stage.
class OfferEventsTest : public ::testing::Test {
 protected:
  // This event carries the player's id in `body`, not in a `player` field as most of the events
  // above do.
  static Event steel() { return Event(sys::people::StandingLowered{.body = kMe, .kind = 2}); }
  void offer(const std::vector<Event>& events) { offer_events(feed_, events, kMe, context_); }
  // Matches the start of the line, because the sheathe hint after it changes with the device.
  std::size_t steel_lines() const {
    return static_cast<std::size_t>(std::count_if(feed_.lines.begin(), feed_.lines.end(), [](const auto& l) {
      return l.text.starts_with(kBareSteel);
    }));
  }
  // Kept across the `offer` calls of one test, so its clock and the memory of the last warning
  // carry over; each test starts with a fresh one.
  hud::feed::Feed feed_;
  NoticeContext context_ = base_context();
};

TEST_F(OfferEventsTest, BareSteelIsAnsweredOncePerNinetySeconds) {
  offer({steel()});
  ASSERT_EQ(feed_.lines.size(), 1u);
  EXPECT_EQ(feed_.lines[0].text, fmt::format("{} H sheathes it.", kBareSteel));
  EXPECT_TRUE(feed_.lines[0].highlighted());
  // Clears the shown lines but not the wait, so the silence checked next comes from the 90 s rule
  // and not from a line still on the feed.
  feed_.lines.clear();
  hud::feed::age_feed(feed_, 30.0f);
  offer({steel()});
  EXPECT_EQ(steel_lines(), 0u);
  // The clock now stands at 30 + 61 = 91 s since the warning. The attempt refused at 30 s must not
  // restart the wait, or only 61 s would have passed and the next warning would be missing.
  hud::feed::age_feed(feed_, 61.0f);
  // A pad has no sheathe key to name, so the hint changes to the general wording.
  context_.device = InputDevice::Gamepad;
  offer({steel()});
  ASSERT_EQ(steel_lines(), 1u);
  EXPECT_EQ(feed_.lines.back().text, fmt::format("{} Sheathe it in town.", kBareSteel));
}

TEST_F(OfferEventsTest, NoBareSteelWarningWhileEngagedAndNotesInEventOrder) {
  context_.engaged = true;
  // The steel event comes first, so the two lines expected below also show that skipping it does
  // not hold up the events after it.
  offer({steel(), Event(sys::items::PackFull{.player = kMe}), Event(sys::foes::camps::CampCleared{})});
  ASSERT_EQ(feed_.lines.size(), 2u);
  EXPECT_EQ(feed_.lines[0].text, "Bag full");
  EXPECT_EQ(feed_.lines[1].text, "Camp cleared");
  // A warning held back by the fight leaves no mark, so it does not use up the 90 s.
  EXPECT_FALSE(feed_.steel_warned);
}

}  // namespace
}  // namespace ov_app::play::notices
