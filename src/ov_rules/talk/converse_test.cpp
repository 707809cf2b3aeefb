/*
 * Checks the conversation table and the rules that read it, from the raw entries up to finished
 * lines. The table tests walk the entries and pin counts, value ranges and a few exact texts, so
 * an edit to the table usually needs a matching edit here. The picking tests build a speaker with
 * `adult`, change single fields and pass fixed draws to `pick_line`, which makes each choice
 * repeatable. They look entries up by id, so renaming one of those ids breaks them. The last tests
 * cover placeholder filling and the hour and weather thresholds on their own.
 */
#include "ov_rules/talk/converse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace ov_rules::talk::converse {
namespace {

// The placeholder keys the callers fill.
const std::set<std::string_view> kKnownKeys = {
    "place", "from",    "fromNews", "going", "journey",    "onRoad", "hours",    "shop",  "keeper", "craft",
    "camp",  "campDir", "cleared",  "theft", "theftWhere", "valley", "tradeTip", "fence", "site",   "about",
    "dir",   "far",     "cave",     "falls", "village",    "ruin",   "way",      "other", "here",   "shops",
};

// The keys of the placeholders of a text, lower-cased as they are looked up.
std::set<std::string> placeholder_keys(std::string_view text) {
  std::set<std::string> keys;
  // The search resumes one character after the opening brace, not after the closing one, so a
  // second brace inside a placeholder is examined too.
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    std::string key(text.substr(open + 1, close - open - 1));
    if (!key.empty() && key.back() == '_') {
      key.pop_back();
      // Only the first letter is lowered: "FromNews_" becomes "fromNews" and keeps its inner
      // capital, which is how the key is spelled in `kKnownKeys`.
      key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    }
    keys.insert(key);
  }
  return keys;
}

// The expected counts add up to the 204 checked below. Adding or removing a line means changing
// its topic's count and the total together.
TEST(TalkTable, HoldsEveryTopicsEntriesWithUniqueIds) {
  const std::map<std::uint8_t, std::size_t> expected = {
      {0, 48}, {1, 45}, {2, 28}, {3, 15}, {4, 4},  {5, 6},  {6, 6},  {7, 6},  {8, 4},  {9, 3},
      {10, 2}, {11, 8}, {12, 4}, {13, 2}, {14, 2}, {15, 3}, {16, 7}, {17, 4}, {18, 2}, {19, 5},
  };
  std::map<std::uint8_t, std::size_t> counts;
  std::set<std::string_view> ids;
  std::uint8_t last_topic = 0;
  for (const TalkEntry& e : talk_entries()) {
    EXPECT_FALSE(e.id.empty());
    EXPECT_FALSE(e.text.empty()) << e.id;
    EXPECT_TRUE(ids.insert(e.id).second) << "duplicate id " << e.id;
    // Topics may repeat or rise but never fall from one entry to the next, so a line placed in
    // another topic's group fails here even when the counts still match.
    EXPECT_GE(e.topic, last_topic) << e.id << ": entries are grouped by topic";
    last_topic = e.topic;
    ++counts[e.topic];
  }
  EXPECT_EQ(talk_entries().size(), 204u);
  // Comparing whole maps also catches an entry whose topic is above 19, since it would add a key
  // that `expected` lacks.
  EXPECT_EQ(counts, expected);
}

TEST(TalkTable, ConditionsHoldOnlyKnownValues) {
  for (const TalkEntry& e : talk_entries()) {
    for (auto age : e.ages) EXPECT_LE(age, 3) << e.id;
    for (auto attitude : e.attitudes) EXPECT_LE(attitude, 2) << e.id;
    for (auto time : e.times) EXPECT_LE(time, 3) << e.id;
    for (auto weather : e.weathers) EXPECT_LE(weather, 4) << e.id;
    for (auto kind : e.place_kinds) {
      EXPECT_TRUE(kind == "village" || kind == "hamlet" || kind == "town" || kind == "city") << e.id;
    }
    // A misspelt key raises no error elsewhere: in `needs` it would stay unset and silence the
    // line, and in the text it would be filled with nothing.
    for (auto need : e.needs) EXPECT_TRUE(kKnownKeys.contains(need)) << e.id << " needs " << need;
    for (const std::string& key : placeholder_keys(e.text)) {
      EXPECT_TRUE(kKnownKeys.contains(key)) << e.id << " fills " << key;
    }
    // An entry of weight zero would take up no share of the draw.
    EXPECT_GT(e.weight, 0.0) << e.id;
    EXPECT_EQ(e.woman, 2) << e.id;
    EXPECT_TRUE(e.keeper == 1 || e.keeper == 2) << e.id;
    EXPECT_LE(e.tip, 1) << e.id;
  }
}

TEST(TalkTable, EntriesOtherRulesNameAreThere) {
  struct Case {
    std::string_view id;
    std::string_view text;
    double weight;
  };
  const Case cases[] = {
      {"ya", "...", 1.0},
      {"i4", "You're standing in it, friend.", 20.0},
      {"s4", "You're looking at him.", 20.0},
      {"n14", "{tradeTip}", 2.0},
      {"nf", "You've goods you'd rather not explain? Find {fence} by the warehouses. He asks no questions.", 6.0},
      {"wt1", "{Journey_}.", 6.0},
      {"t3", "Buying? Selling? Haggling? I've time for two of those.", 0.6},
      {"jn3", "Work? There's always work. None that pays, mind.", 0.2},
      {"gaw", "You're wanted in {place}. Don't make this harder.", 4.0},
      {"nt1", "I'm from {from}. {FromNews_}", 4.0},
  };
  for (const Case& c : cases) {
    // The assertion ends the test on a missing id, before the pointer is dereferenced below.
    const TalkEntry* e = find_talk_entry(c.id);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->text, c.text) << c.id;
    EXPECT_EQ(e->weight, c.weight) << c.id;
  }
  EXPECT_EQ(find_talk_entry("nope"), nullptr);
  EXPECT_EQ(find_talk_entry("nf")->tip, 1);
  EXPECT_EQ(find_talk_entry("gk3")->keeper, 1);
  EXPECT_EQ(find_talk_entry("n14")->roles.size(), 4u);
  EXPECT_EQ(find_talk_entry("g14")->places.size(), 4u);
  EXPECT_EQ(topic_key(0), "greet");
  EXPECT_EQ(topic_key(9), "tradeShut");
  EXPECT_EQ(topic_key(19), "jobsNone");
  EXPECT_EQ(topic_key(20), "");
}

// Builds a plain baseline: neutral, grown up, by day, in clear weather, without a shop and with no
// variables set. Tests change only the fields they are about.
TalkContext adult(std::string role = "farmer") {
  TalkContext c;
  c.role = std::move(role);
  c.place_kind = "town";
  c.place_name = "Elsewhere";
  c.life_stage = 1;
  c.time_of_day = 1;
  return c;
}

// Empty `ages` and `attitudes` lists exclude children and hostile speakers, so a line they get
// must come from an entry that names stage 0 or attitude 1. Topics with nothing to say to them
// yield no line and are skipped.
TEST(PickLine, ChildrenAndHostileSpeakersOnlyGetLinesForThem) {
  TalkContext child = adult();
  child.life_stage = 0;
  TalkContext hostile = adult();
  hostile.attitude = 1;
  for (std::uint8_t topic = 0; topic < kTopicCount; ++topic) {
    for (double x = 0.0; x < 1.0; x += 0.01) {
      if (auto line = pick_line(topic, child, x, std::nullopt)) {
        EXPECT_TRUE(find_talk_entry(line->id)->ages.contains(std::uint8_t{0})) << line->id;
      }
      if (auto line = pick_line(topic, hostile, x, std::nullopt)) {
        EXPECT_TRUE(find_talk_entry(line->id)->attitudes.contains(std::uint8_t{1})) << line->id;
      }
    }
  }
}

TEST(PickLine, WalksTheWeightsInTableOrder) {
  // Trade for a neutral adult: t1 (1), t2 (1), t3 (0.6); total 2.6.
  const TalkContext c = adult();
  // Scaled by the total of 2.6, the draw falls to t1 from 0 up to 1, to t2 up to 2 and to t3 for
  // the rest. A draw exactly on a boundary goes to the later entry, as 1.0 / 2.6 shows.
  EXPECT_EQ(pick_line(8, c, 0.0, std::nullopt)->id, "t1");
  EXPECT_EQ(pick_line(8, c, 0.99 / 2.6, std::nullopt)->id, "t1");
  EXPECT_EQ(pick_line(8, c, 1.0 / 2.6, std::nullopt)->id, "t2");
  EXPECT_EQ(pick_line(8, c, 2.01 / 2.6, std::nullopt)->id, "t3");
  EXPECT_EQ(pick_line(8, c, 0.999999, std::nullopt)->id, "t3");
  // The last line said is left out: the rest share the draw.
  EXPECT_EQ(pick_line(8, c, 0.0, "t1")->id, "t2");
  // Refused trade has two lines of weight 1: with the first said last, the second always comes.
  for (double x : {0.0, 0.3, 0.7, 0.99}) EXPECT_EQ(pick_line(10, c, x, "tr1")->id, "tr2");
}

TEST(PickLine, KeepsTheLastLineWhenItIsTheOnlyOne) {
  TalkContext c = adult();
  c.attitude = 2;
  // The line said last is offered again, because leaving it out would leave this frightened
  // speaker with no answer.
  EXPECT_EQ(pick_line(11, c, 0.5, "ya")->text, "...");
  c.attitude = 1;
  c.role = "farmer";
  EXPECT_FALSE(pick_line(17, c, 0.5, std::nullopt).has_value());  // the watch's postings only
}

TEST(PickLine, HereLinesWinAlmostAlways) {
  TalkContext c = adult();
  c.variables = {{"here", "yes"}, {"shop", "Gilded Goose"}, {"way", "just there"}};
  // i1 (1), i2 (1), i4 (20): i4 below 20/22 of the draws.
  EXPECT_EQ(pick_line(5, c, 0.02, std::nullopt)->id, "i1");
  // 0.06 × 22 is 1.32, past the first unit held by i1 and inside the second, held by i2.
  EXPECT_EQ(pick_line(5, c, 0.06, std::nullopt)->id, "i2");
  EXPECT_EQ(pick_line(5, c, 0.5, std::nullopt)->id, "i4");
  EXPECT_EQ(pick_line(5, c, 0.95, std::nullopt)->id, "i4");
}

TEST(PickLine, TradeTipCountsItsRolesWeight) {
  TalkContext c = adult("merchant");
  c.variables = {{"tradeTip", "Salt sells dear in the hills."}};
  // News for a merchant in a town by day with a tip: n11 (1), n13 (1), n14 (2 × 3).
  EXPECT_EQ(entry_weight(*find_talk_entry("n14")), 6.0);
  // The weights total 8, so 0.5 lands at 4, inside n14's span from 2 to 8, while 0.1 lands at 0.8,
  // still in n11.
  EXPECT_EQ(pick_line(2, c, 0.5, std::nullopt)->text, "Salt sells dear in the hills.");
  EXPECT_EQ(pick_line(2, c, 0.1, std::nullopt)->id, "n11");
  // An empty value does not count as set.
  c.variables = {{"tradeTip", ""}};
  // Even a draw near the top gives n11, the first of the three, so both later lines have dropped
  // out.
  EXPECT_EQ(pick_line(2, c, 0.99, std::nullopt)->id, "n11");
}

TEST(PickLine, WeighsRolesPlacesTimesAndKeepers) {
  EXPECT_EQ(entry_weight(*find_talk_entry("g3")), 1.0);
  EXPECT_EQ(entry_weight(*find_talk_entry("g12")), 2.0);
  EXPECT_EQ(entry_weight(*find_talk_entry("g10")), 1.5);  // times and weathers count once
  EXPECT_EQ(entry_weight(*find_talk_entry("gk1")), 1.5);
  // The factors multiply rather than add, giving 6.75.
  EXPECT_EQ(entry_weight(*find_talk_entry("gk5")), 3.0 * 1.5 * 1.5);
  EXPECT_EQ(entry_weight(*find_talk_entry("r3")), 3.0);
}

// One context is changed step by step and earlier changes stay in force, so the order of the
// statements matters. Most conditions are seen both failing and holding.
TEST(PickLine, ChecksEveryCondition) {
  TalkContext c = adult("smith");
  c.keeper = 1;
  EXPECT_TRUE(entry_allowed(*find_talk_entry("gk3"), c));
  c.keeper = 0;
  EXPECT_FALSE(entry_allowed(*find_talk_entry("gk3"), c));
  EXPECT_FALSE(entry_allowed(*find_talk_entry("g1"), c));  // morning only
  c.time_of_day = 0;
  EXPECT_TRUE(entry_allowed(*find_talk_entry("g1"), c));
  EXPECT_FALSE(entry_allowed(*find_talk_entry("g12"), c));
  c.place_name = "Konungsheim";
  EXPECT_TRUE(entry_allowed(*find_talk_entry("g12"), c));
  EXPECT_FALSE(entry_allowed(*find_talk_entry("nf"), c));
  // A known fence is not enough for nf; the speaker's context must also have `tip` set.
  c.variables = {{"fence", "Orm"}};
  EXPECT_FALSE(entry_allowed(*find_talk_entry("nf"), c));
  c.tip = true;
  EXPECT_TRUE(entry_allowed(*find_talk_entry("nf"), c));
  EXPECT_FALSE(entry_allowed(*find_talk_entry("n5"), c));  // cities only
  c.place_kind = "city";
  EXPECT_TRUE(entry_allowed(*find_talk_entry("n5"), c));
  c.weather = 4;
  EXPECT_TRUE(entry_allowed(*find_talk_entry("g9"), c));
  c.life_stage = 3;
  EXPECT_TRUE(entry_allowed(*find_talk_entry("go1"), c));
  c.life_stage = 2;
  EXPECT_FALSE(entry_allowed(*find_talk_entry("go1"), c));
  // The key is present but has no value, which blocks nf again although `tip` is still true.
  c.variables = {{"fence", std::nullopt}};
  EXPECT_FALSE(entry_allowed(*find_talk_entry("nf"), c));
}

TEST(FillText, WritesPlaceholdersAndLeavesOtherBraces) {
  TalkContext c;
  c.variables = {{"journey", "carrying salt to Bakken"},
                 {"about", "an old barrow"},
                 {"place", "Moen"},
                 {"dir", "\u00f8stover"},
                 {"empty", std::nullopt}};
  struct Case {
    std::string_view in, out;
  };
  // Malformed placeholders are copied unchanged, while a well-formed one with an unset key
  // vanishes. In "{{place}}" the first brace is copied, the inner placeholder is filled and the
  // last brace is left over. The "{Dir_}" case needs upper-casing by character, since its first
  // letter takes two bytes in UTF-8.
  const Case cases[] = {
      {"{Journey_}.", "Carrying salt to Bakken."},
      {"In {place}: {about}.", "In Moen: an old barrow."},
      {"{unset} x", " x"},
      {"{empty}!", "!"},
      {"{ place}", "{ place}"},
      {"{}", "{}"},
      {"{place", "{place"},
      {"{place_", "{place_"},
      {"{pla ce}", "{pla ce}"},
      {"{{place}}", "{Moen}"},
      {"{Dir_}", "\u00d8stover"},
      {"{About_}. {about}", "An old barrow. an old barrow"},
  };
  for (const Case& k : cases) EXPECT_EQ(fill_text(k.in, c), k.out) << k.in;
}

TEST(TalkContext, TimeOfDayAndWeather) {
  struct Case {
    double hour;
    std::uint8_t time;
  };
  // Each period includes its starting hour and excludes its end. Both 29 and -19 wrap to 5 and
  // give morning, so a negative hour must be brought into range as well. A NaN hour falls through
  // to night.
  const Case cases[] = {{4.99, 3},  {5.0, 0},  {9.99, 0}, {10.0, 1}, {16.99, 1}, {17.0, 2},
                        {21.49, 2}, {21.5, 3}, {24.0, 3}, {29.0, 0}, {-19.0, 0}, {NAN, 3}};
  for (const Case& k : cases) EXPECT_EQ(time_of_day(k.hour), k.time) << k.hour;
  EXPECT_EQ(weather_of(0.5, 0.9, 0.9, 0.9), 3);
  // Thresholds are strict: wind of exactly 0.4 is no storm, so rain at 0.3 decides. The next cases
  // do the same for rain, mist and cloud at their limits.
  EXPECT_EQ(weather_of(0.4, 0.3, 0.9, 0.9), 2);
  EXPECT_EQ(weather_of(0.0, 0.25, 0.5, 0.9), 4);
  EXPECT_EQ(weather_of(0.0, 0.0, 0.45, 0.66), 1);
  EXPECT_EQ(weather_of(0.0, 0.0, 0.0, 0.65), 0);
}

}  // namespace
}  // namespace ov_rules::talk::converse
