/*
 * Checks the exact wording of each kind of notice, the choice of beast and the numbers of a board
 * line. `WordingRealm` supplies a small realm to which a test adds the sites it needs, `notice_of`
 * makes a plain notice posted in its town, and `EntryWorld` adds the context that `board_entry`
 * asks for. Hash draws are compared with `reference_hash`, a separate copy of the mixing, so a
 * changed constant or shift in the real one shows up as a failure.
 */
#include "ov_sim/systems/postings/wording.hpp"

#include "ov_sim/law_word.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/testing/board_realm.hpp"
#include "ov_sim/tuning.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ov_sim::systems::postings {
namespace {

using ov_rules::items::ItemStack;
using ov_rules::items::StackState;
using ov_sim::testing::BoardRealm;

// The wording's hash of a notice id with a salt, written out from its description.
std::uint32_t reference_hash(std::uint32_t id, std::uint32_t salt) {
  // The products rely on unsigned arithmetic wrapping modulo 2^32. The salt goes in before the
  // mixing steps, so one id gives unrelated draws under different salts.
  std::uint32_t h = ((id ^ 0x9E3779B9u) * 0x85EBCA6Bu) ^ salt;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

// A town, Ashby, with two boards, a village and a hamlet with persons, and a few sites.
struct WordingRealm {
  BoardRealm r;
  std::uint32_t ashby = 0;
  std::uint32_t brook = 0;
  std::uint32_t crag = 0;
  std::uint32_t ada = 0;
  std::uint32_t bea = 0;
  std::uint32_t cal = 0;

  WordingRealm() {
    // Has to stay the first place added, because `notice_of` posts its notices at place 0 and the
    // expected texts say Ashby.
    ashby = r.place("Ashby", "town", 0.0, 0.0);
    brook = r.place("Brook", "village", 2000.0, 0.0);
    // Negative z is north, so Crag lies 3 km north of Ashby.
    crag = r.place("Crag", "hamlet", 0.0, -3000.0);
    ada = r.person("Ada", "baker", ashby);
    bea = r.person("Bea", "smith", brook);
    cal = r.person("Cal", "", crag);
    // The farther board is added first, so a search that merely took the first board would measure
    // from the wrong one.
    r.board(ashby, 40.0, 0.0);
    r.board(ashby, 10.0, 0.0);  // nearer the centre: the notices measure from here
  }

  // The tables pointer is a temporary that lasts until the call is over; the returned strings are
  // their own, so nothing dangles.
  NoticeText words(const Notice& n) const { return notice_text(*r.tables(), n); }
};

Notice notice_of(NoticeKind kind, double x, double z, std::uint32_t id = 77) {
  return Notice{.x = x, .z = z, .id = id, .place = 0, .level = 4, .pay = 100, .kind = static_cast<std::uint8_t>(kind)};
}

TEST(NoticeWording, CampNotices) {
  WordingRealm w;
  Notice n = notice_of(NoticeKind::Camp, 20000.0, 0.0);
  // A bounty leaves the words as they are.
  n.bounty = 1;
  EXPECT_EQ(w.words(n),
            (NoticeText{"The dead camped east of Ashby", "Clear the camp 20 km east. The watch of Ashby pays."}));
  // The square of the distance is 100 * 100 + 100 * 100 = 20000, under the limit of 22500, so the
  // camp's name replaces the compass word.
  w.r.site("camp", "Bonefield", 20100.0, 100.0);  // 141 m from the target
  EXPECT_EQ(w.words(n).title, "The dead at Bonefield trouble Ashby");
  // Compass words of the target seen from the town's centre.
  struct Case {
    double x, z;
    const char* word;
  };
  // The last case is about 17 degrees off due west and still reads as plain west, while an exact
  // diagonal gives a double word.
  for (const Case c : {Case{100.0, -100.0, "north-east"}, Case{100.0, 0.0, "east"}, Case{0.0, -50.0, "north"},
                       Case{-100.0, 100.0, "south-west"}, Case{-100.0, -30.0, "west"}}) {
    WordingRealm plain;
    EXPECT_EQ(plain.words(notice_of(NoticeKind::Camp, c.x, c.z)).title,
              std::string("The dead camped ") + c.word + " of Ashby");
  }
}

TEST(NoticeWording, LandmarkNotices) {
  {
    WordingRealm w;  // no sites at all: the dead haunt the wild
    const Notice n = notice_of(NoticeKind::Landmark, 20000.0, 0.0, 300);
    const std::uint32_t h = reference_hash(300, 0xAE45136Bu);
    const std::vector<std::string> first = {"Asvald",   "Grimkell",  "Hallbjorn", "Ketil", "Ulfhild",
                                            "Thorgaut", "Ragnhild",  "Sigvat",    "Bolli", "Hrafn",
                                            "Ingjald",  "Thorstein", "Gunnvor",   "Eyvind"};
    const std::vector<std::string> epithet = {"the Hollow",   "Ironhand",   "the Barrow-born", "Greycloak",
                                              "the Unburied", "Bone-crown", "the Grim",        "Rust-blade",
                                              "the Restless", "Old Ashes"};
    // With no site near, `beast_kind` answers the dead, and with no site at all the place is "the
    // wild".
    EXPECT_EQ(w.words(n), (NoticeText{first[h % 14] + " " + epithet[(h >> 8) % 10] + " haunts the wild",
                                      "Seen 20 km east. Put it down; the watch of Ashby pays."}));
  }
  const std::vector<std::string> wolves = {"Greyfang", "Old Scar",   "Blackcoat", "the White Bitch",
                                           "Redjaw",   "Ragged Ear", "Long Howl", "Frostback"};
  const std::vector<std::string> bears = {"Old Shaggy",   "the Grey Hump", "Bone-breaker",
                                          "Mother Bruin", "Torn Ear",      "the Lame One"};
  WordingRealm w;
  w.r.site("cave", "Wolfden", 5000.0, 0.0);
  // The target is 9 m from the cave, well within the 40 m that `beast_kind` searches.
  Notice n = notice_of(NoticeKind::Landmark, 5009.0, 0.0, 41);
  const std::uint32_t h = reference_hash(41, 0xAE45136Bu);
  n.level = 8;
  EXPECT_EQ(w.words(n).title, "A great wolf, " + wolves[h % 8] + ", takes sheep by Wolfden");
  // One level more turns the wolf into a bear. The hash stays the same, as it depends on the id
  // alone, but it now picks from the list of six.
  n.level = 9;
  EXPECT_EQ(w.words(n).title, "A great bear, " + bears[h % 6] + ", dens at Wolfden");
}

TEST(NoticeWording, BeastKinds) {
  struct Case {
    const char* label;
    const char* kind;
    const char* sub;
    const char* region;
    double distance;
    std::uint32_t level;
    std::uint8_t beast;
  };
  // The barrow has level 20 and the mine level 3, so neither the bear nor the wolf branch may win
  // over them. At 40 m the square equals the limit of 1600, which is already out. The ruin and the
  // camp lie in a forest to show that their kind is looked at before the region.
  const Case cases[] = {
      {"a barrow cave", "cave", "barrow", "", 0.0, 20, kBeastDead},
      {"a mine", "cave", "mine", "", 0.0, 3, kBeastDead},
      {"a cave at level 8", "cave", "", "", 9.0, 8, kBeastWolf},
      {"a cave at level 9", "cave", "", "", 9.0, 9, kBeastBear},
      {"a cave 40 m away is not looked at", "cave", "", "", 40.0, 9, kBeastDead},
      {"a ruin", "ruin", "", "forest", 9.0, 9, kBeastDead},
      {"a camp", "camp", "", "forest", 9.0, 9, kBeastDead},
      {"a landmark on a meadow", "landmark", "", "meadow", 9.0, 9, kBeastDead},
  };
  for (const Case& c : cases) {
    // Adds the label to a failure message, as the loop would otherwise not tell which case broke.
    SCOPED_TRACE(c.label);
    WordingRealm w;
    w.r.site(c.kind, "Site", 1000.0, 0.0, c.sub, c.region);
    Notice n = notice_of(NoticeKind::Landmark, 1000.0 + c.distance, 0.0);
    n.level = c.level;
    EXPECT_EQ(beast_kind(w.r.realm, n), c.beast);
  }
  // In the wild woods about two in three are wolves, fixed per notice id.
  WordingRealm w;
  w.r.site("landmark", "Tall Pine", 1000.0, 0.0, "", "forest");
  int wolves = 0;
  for (std::uint32_t id = 0; id < 300; ++id) {
    const std::uint8_t kind = beast_kind(w.r.realm, notice_of(NoticeKind::Landmark, 1000.0, 5.0, id));
    // The salt differs from the one used for names, and must match the one in `beast_kind`.
    EXPECT_EQ(kind, reference_hash(id, 0xAE2E2F46u) % 3 != 0 ? kBeastWolf : kBeastDead);
    if (kind == kBeastWolf) ++wolves;
  }
  // Two thirds of 300 is 200; the bounds leave 30 to either side. The ids are fixed, so the count
  // is the same on each run.
  EXPECT_GT(wolves, 170);
  EXPECT_LT(wolves, 230);
}

TEST(NoticeWording, LetterNotices) {
  WordingRealm w;
  Notice n = notice_of(NoticeKind::Letter, 2000.0, 0.0);
  n.recipient = w.bea;
  n.count = 1;
  EXPECT_EQ(w.words(n), (NoticeText{"A letter to Bea the smith at Brook",
                                    "Brook lies 2 km east. Give it into their hand, then come back to Ashby for "
                                    "the pay."}));
  // The notice's coordinates still point at Brook, yet the body must lead to Crag, since a letter
  // measures to its recipient's home.
  n.recipient = w.cal;  // no role word: one space, then "at"
  EXPECT_EQ(w.words(n).title, "A letter to Cal at Crag");
  EXPECT_EQ(w.words(n).body, "Crag lies 3 km north. Give it into their hand, then come back to Ashby for the pay.");
  // Without a recipient there is no destination to name, so the sentence with the way drops out
  // too.
  n.recipient.reset();
  EXPECT_EQ(w.words(n), (NoticeText{"A letter to someone at another town",
                                    "Give it into their hand, then come back to Ashby for the pay."}));
}

TEST(NoticeWording, GoodsNotices) {
  WordingRealm w;
  Notice n = notice_of(NoticeKind::Goods, 2000.0, 0.0);
  n.item = ov_rules::items::kSalt;
  n.count = 4;
  n.recipient = w.ada;
  // The target is Brook's own centre, at distance 0, which makes Brook the seller.
  EXPECT_EQ(w.words(n), (NoticeText{"4 \u00d7 salt for Ada the baker",
                                    "Not to be had in Ashby. Brook sells it. Bring them to this board."}));
  // No place within 300 m sells it; no recipient; no item.
  Notice lone = notice_of(NoticeKind::Goods, 2301.0, 0.0);
  // The target is 301 m from Brook, and 301 squared is 90601, just past the limit of 90000. The
  // missing count reads as 1.
  EXPECT_EQ(w.words(lone),
            (NoticeText{"1 \u00d7 goods for Ashby", "Not to be had in Ashby. Bring them to this board."}));
  lone.item = ov_rules::items::kCloth;
  lone.count = 3;
  lone.recipient = w.cal;  // a person without a role word
  EXPECT_EQ(w.words(lone).title, "3 \u00d7 bolt of cloth for Cal");
}

// `tables` is made from `w`, and members are initialised in the order they are declared, so `w`
// must stay above it.
struct EntryWorld {
  WordingRealm w;
  foes::camps::Camps camps;
  law_word::LawWord law;
  people::People people;
  Tuning tuning = Tuning::defaults();
  std::shared_ptr<const trade::sites::TradeTables> tables = w.r.tables();

  BoardEntry entry(const Notice& n, std::uint8_t line_state, std::uint32_t today,
                   std::span<const ItemStack> bag = {}) const {
    const PostingsContext context{*tables, camps, law, people, tuning, 5, today};
    return board_entry(context, n, line_state, bag);
  }
};

TEST(BoardEntries, DaysLeftCountDownFromTheDayTaken) {
  EntryWorld e;
  Notice n = notice_of(NoticeKind::Camp, 500.0, 0.0);
  n.taken = 10;
  struct Case {
    std::uint32_t today;
    std::uint8_t line_state;
    std::optional<std::uint32_t> left;
  };
  // The first case fits 3 posting days: 10 + 3 - 1 - 10 = 2. Day 40 would give -28 and is held at
  // 0. In states 2 and 0 the count stays unset although the notice has a day taken.
  const Case cases[] = {{10, 1, 2}, {11, 1, 1}, {12, 1, 0}, {40, 1, 0}, {10, 2, std::nullopt}, {10, 0, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(e.entry(n, c.line_state, c.today).days_left, c.left) << c.today << " " << int{c.line_state};
  }
  n.taken.reset();
  // State 1 alone is not enough; without a day taken there is nothing to count from.
  EXPECT_EQ(e.entry(n, 1, 10).days_left, std::nullopt);
}

TEST(BoardEntries, GoodsLinesCountWhatThePlayerCarries) {
  EntryWorld e;
  Notice n = notice_of(NoticeKind::Goods, 2000.0, 0.0);
  n.item = ov_rules::items::kSalt;
  n.count = 4;
  n.reward = ov_rules::items::kPageIce;
  const std::vector<ItemStack> bag = {
      {.state = StackState::Loose, .count = 2, .kind = ov_rules::items::kSalt},
      {.state = StackState::Empty, .count = 7, .kind = ov_rules::items::kSalt},  // a free place counts nothing
      {.state = StackState::Bound, .count = 3, .kind = ov_rules::items::kSalt},
      {.state = StackState::Loose, .count = 9, .kind = ov_rules::items::kBread},
  };
  const BoardEntry entry = e.entry(n, 0, 3, bag);
  EXPECT_EQ(entry.need, 4u);
  // Loose and bound salt add up to 2 + 3 = 5; the 7 of the empty place and the 9 loaves of bread
  // are left out.
  EXPECT_EQ(entry.have, 5u);
  EXPECT_EQ(entry.goods, ov_rules::items::kSalt);
  EXPECT_EQ(entry.town, "Ashby");
  EXPECT_EQ(entry.title, "4 \u00d7 salt for Ashby");
  EXPECT_EQ(entry.availability, 255);
  EXPECT_EQ(entry.reward, ov_rules::items::kPageIce);
  EXPECT_EQ(entry.radius, 120.0);
  // A letter has no goods numbers.
  Notice letter = notice_of(NoticeKind::Letter, 2000.0, 0.0);
  // Gives the letter an item on purpose: the goods fields must stay blank because of the kind, not
  // because the item is missing.
  letter.item = ov_rules::items::kLetter;
  const BoardEntry line = e.entry(letter, 0, 3, bag);
  EXPECT_FALSE(line.need);
  EXPECT_FALSE(line.have);
  EXPECT_EQ(line.goods, 255);
}

TEST(BoardEntries, TheShownSpotLiesWithinHalfTheRadiusInWholeMetres) {
  EntryWorld e;
  struct Case {
    NoticeKind kind;
    double radius;
  };
  for (const Case c : {Case{NoticeKind::Camp, 160.0}, Case{NoticeKind::Landmark, 220.0},
                       Case{NoticeKind::Letter, 120.0}, Case{NoticeKind::Goods, 120.0}}) {
    double farthest = 0.0;
    for (std::uint32_t id = 0; id < 400; ++id) {
      // The target has fractions on both axes, so the whole numbers checked below can only come
      // from rounding. The factor spreads the ids out; the largest, 399 * 7919 = 3159681, fits in
      // 32 bits.
      const BoardEntry entry = e.entry(notice_of(c.kind, 1234.25, -987.75, id * 7919), 0, 1);
      EXPECT_EQ(entry.radius, c.radius);
      EXPECT_EQ(entry.shown_x, std::floor(entry.shown_x));
      EXPECT_EQ(entry.shown_z, std::floor(entry.shown_z));
      farthest = std::max(farthest, std::hypot(entry.shown_x - 1234.25, entry.shown_z + 987.75));
    }
    // The extra 0.75 m covers the rounding, which moves a point by at most half a metre on each
    // axis, about 0.71 m in all.
    EXPECT_LE(farthest, c.radius / 2.0 + 0.75);
    // Guards against a shift that is too small: for a camp, some id must land more than 64 m from
    // the target.
    EXPECT_GT(farthest, c.radius / 2.0 * 0.8);
  }
}

}  // namespace
}  // namespace ov_sim::systems::postings
