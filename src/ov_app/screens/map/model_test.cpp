/*
 * Checks the map's model from its small word functions up to a whole `build_model` run, on data
 * small enough to follow by hand. Most tests are tables of cases, many chosen right at a limit.
 * The large test makes its places with `build_places` first and hands them to `build_model`, the
 * order the indices in the rumour list depend on. Its `MapWorld` holds spans into local vectors,
 * which must live until the last model is built.
 */
#include "ov_app/screens/map/model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace mo = ov_app::ui::screens::map::model;

// The levels stand on both sides of each limit: 5 and 6, 12 and 13, 20 and 21. "mill" is a known
// kind without a phrase of its own, so it reads like an empty kind.
TEST(MapModel, DangerWordsAndKindPhrases) {
  struct Case {
    std::uint32_t level;
    std::string_view word;
  };
  for (const Case& c : std::vector<Case>{{1, "calm"}, {5, "calm"}, {6, "wild"}, {12, "wild"}, {13, "perilous"},
                                         {20, "perilous"}, {21, "deadly"}}) {
    EXPECT_EQ(mo::danger_word(mo::danger_of(c.level)), c.word) << c.level;
  }
  EXPECT_EQ(mo::danger_colour(mo::Danger::Deadly), (std::array<std::uint8_t, 4>{255, 90, 72, 255}));
  EXPECT_EQ(mo::kind_phrase("arch"), "an arch");
  EXPECT_EQ(mo::kind_phrase("landmark"), "a sight");
  EXPECT_EQ(mo::kind_phrase("falls"), "falls");
  EXPECT_EQ(mo::kind_phrase("mill"), "a place");
  EXPECT_EQ(mo::kind_phrase(""), "a place");
}

TEST(MapModel, WorkLines) {
  struct Case {
    const char* name;
    mo::PostingView posting;
    std::string line;
  };
  // Sets neither the bounty flag nor a type, which makes the posting plain goods.
  auto goods = [](std::optional<std::uint32_t> days) {
    mo::PostingView p;
    p.level = 3;
    p.days_left = days;
    return p;
  };
  // Still has four days left and is a bounty, so its line shows that being done wins over the
  // deadline.
  mo::PostingView done = goods(4);
  done.stage = mo::kDoneStage;
  done.paying_place = "Ashford";
  done.bounty = true;
  mo::PostingView letter = goods({});
  letter.type = mo::kLetterType;
  const std::vector<Case> cases = {
      {"last day", goods(0), "goods, Lv 3 · last day"},
      {"one day", goods(1), "goods, Lv 3 · 1 day left"},
      {"five days", goods(5), "goods, Lv 3 · 5 days left"},
      {"no deadline", goods({}), "goods, Lv 3"},
      {"done", done, "bounty, Lv 3 · done: paid in Ashford"},
      {"letter", letter, "letter, Lv 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(mo::work_line(c.posting), c.line) << c.name;
}

// The namesake flags follow from the order of the sites: the town comes first and stays unmarked,
// while the later sites of the same name near it are marked. The last ruin is measured against the
// three Ashfords before it, and even the nearest, at (350, 10), is 150 + 490 = 640 m away.
TEST(MapModel, PlacesLinkTheirWaystonesAndMarkNamesakes) {
  const std::vector<mo::NamedPoint> waystones = {{100, 0, "East"}, {-100, 0, "West"}, {0, 500, "South"}};
  const std::vector<mo::Site> sites = {
      {0, 0, "Ashford", "", "town", 0},
      {0, 0, "Ashford", "", "waystone", 0},     // equally near East and West: the first listed
      {-90, 10, "Westgate", "", "waystone", 0},
      {350, 10, "Ashford", "", "ruin", 0},      // 360 m from the town by |dx| + |dz|
      {500, 500, "Ashford", "", "ruin", 0},     // 640 m from the nearest: no namesake
  };
  const auto places = mo::build_places(sites, waystones);
  ASSERT_EQ(places.size(), 5u);
  EXPECT_FALSE(places[0].waystone);
  EXPECT_EQ(places[1].waystone, 0u);
  EXPECT_EQ(places[2].waystone, 1u);
  EXPECT_EQ((std::vector<bool>{places[0].namesake, places[1].namesake, places[2].namesake, places[3].namesake,
                               places[4].namesake}),
            (std::vector<bool>{false, true, false, true, false}));
  // With no waystones the site gets no link at all, rather than a link to index 0.
  EXPECT_FALSE(mo::build_places(sites, {})[1].waystone);
}

TEST(MapModel, PlacesKeepOnlyTheKnownKindWords) {
  // A capital letter or a trailing space is enough to lose the kind, because whole words are
  // compared exactly. The sites share a name and a point, which marks all but the first as
  // namesakes but leaves the kinds alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"town", "town"},   {"Town", ""},         {"tavern", ""},   {"", ""},         {"quarry", "quarry"},
      {"ferry", "ferry"}, {"waystone ", ""},    {"pass", "pass"}, {"shrine", "shrine"}};
  std::vector<mo::Site> sites;
  for (const auto& [given, kept] : cases) sites.push_back({0, 0, "Here", "", given, 0});
  const auto places = mo::build_places(sites, {});
  ASSERT_EQ(places.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(places[k].kind, cases[k].second) << cases[k].first;
}

// A 4 × 4 grid of 100 m cells from (0, 0) with only cell (1, 0) explored.
TEST(MapModel, WhatCountsAsFoundHeardAndListed) {
  std::vector<mo::NamedPoint> waystones = {{150, 50, "Brook"}, {350, 350, "Hill"}};
  std::vector<mo::NamedPoint> locales = {{150, 60, "Brookside"}, {350, 350, "Hillfold"}};
  // The Wold's two points average to (150, 50), inside the explored cell. Far Fen lies on hidden
  // ground, and the area without an outline must be skipped.
  std::vector<mo::Area> areas = {{{{100, 0}, {200, 100}}, "The Wold"}, {{{300, 300}}, "Far Fen"}, {{}, "Empty"}};
  // Sixteen cells take two bytes. Cell (1, 0) is bit 1 of the first byte, and the second byte
  // holds the two upper rows.
  const std::vector<std::uint8_t> bits = {0b0000'0010, 0};
  const std::vector<std::uint32_t> found_waystones = {1};
  std::vector<mo::Site> sites = {
      {350, 50, "Chapel", "", "shrine", 0},         // 0: hidden cell, but a shrine
      {350, 350, "Hill", "", "waystone", 0},        // 1: hidden cell, its waystone found
      {150, 40, "Brook", "", "waystone", 0},        // 2: explored cell
      {50, 350, "Oldtown", "", "town", 0},          // 3: hidden
  };
  for (int k = 0; k < 7; ++k) sites.push_back({50, 250, fmt::format("Camp {}", k), "", "camp", 0});  // 4..10
  const auto places = mo::build_places(sites, waystones);
  // Place 0 is a shrine and so already found, and 99 is beyond the 11 places; both must drop out
  // without disturbing the order of the rest.
  const std::vector<std::uint32_t> rumoured = {3, 0, 99, 4, 5, 6, 7, 8, 9, 10};
  mo::MapWorld world;
  world.realm_name = "Vale";
  world.waystones = waystones;
  world.locales = locales;
  world.areas = areas;
  world.explored = {4, 100, 0, bits};
  world.found_waystones = found_waystones;
  world.rumoured_sites = rumoured;
  // The waystone Hill at (350, 350) is 2 m away along each axis, a squared distance of 8 against
  // the limit of 64.
  world.player = {{352, 348}};
  // The step at 300 m gives the player's side level 13, the lowest perilous one, and the rest
  // level 6, the lowest wild one.
  world.level_at = [](double x, double) { return x > 300 ? 13u : 6u; };
  mo::PostingView posting;
  posting.title = "Wolves";
  posting.bounty = true;
  posting.level = 7;
  world.postings = {posting};

  const mo::MapModel model = mo::build_model(places, world);
  EXPECT_EQ(model.place_found, (std::vector<std::uint8_t>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(model.found, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(model.rumoured, (std::vector<std::uint32_t>{3, 4, 5, 6, 7, 8, 9, 10}));  // found and unknown left out
  ASSERT_EQ(model.heard_entries.size(), 6u);
  // Eight rumours remain and six are listed, newest first: place 10 is "Camp 6" and place 5 is
  // "Camp 1". Place 4, "Camp 0", and the older rumour of Oldtown, place 3, no longer fit.
  EXPECT_EQ(model.heard_entries[0], (mo::HeardEntry{"Camp 6", "a camp"}));
  EXPECT_EQ(model.heard_entries[5], (mo::HeardEntry{"Camp 1", "a camp"}));
  EXPECT_EQ(model.work_entries, (std::vector<mo::WorkEntry>{{"Wolves", "bounty, Lv 7"}}));
  EXPECT_EQ(model.here_waystone, 1u);
  // Hillfold is named here although its cell is hidden, since the status line takes the nearest
  // locality without asking whether it is explored.
  EXPECT_EQ(model.status_line, "Hillfold · perilous (13) · 3 of 11 places found");
  // Brookside's cell is explored (its danger the median of 17 levels around it: only the 6 east of 300 m
  // are at 13, so the median is 6, wild); Hillfold's is not; the Wold's mean point (150, 50) is.
  ASSERT_EQ(model.spot_labels.size(), 2u);
  EXPECT_EQ(model.spot_labels[0].name, "Brookside");
  EXPECT_TRUE(model.spot_labels[0].has_danger);
  EXPECT_EQ(model.spot_labels[0].danger, static_cast<std::uint8_t>(mo::Danger::Wild));
  EXPECT_EQ(model.spot_labels[1].name, "The Wold");
  // Labels of areas carry no danger word, even when the world has levels.
  EXPECT_FALSE(model.spot_labels[1].has_danger);

  // Without a player only the count; with a player but no locales and no levels it starts with the separator.
  world.player.reset();
  EXPECT_EQ(mo::build_model(places, world).status_line, "3 of 11 places found");
  world.player = {{0, 0}};
  world.locales = {};
  world.level_at = nullptr;
  const mo::MapModel bare = mo::build_model(places, world);
  EXPECT_EQ(bare.status_line, " · 3 of 11 places found");
  // The player at (0, 0) is far from Hill, the one found waystone.
  EXPECT_FALSE(bare.here_waystone);
}

TEST(MapModel, WaystoneHints) {
  // All three share a position because the hint uses just their names.
  const std::vector<mo::NamedPoint> waystones = {{0, 0, "Brook"}, {0, 0, "Hill"}, {0, 0, "Fen"}};
  struct Case {
    std::optional<std::uint32_t> selected, here;
    std::vector<std::uint8_t> found;
    std::string text;
    bool travel;
  };
  // Selection 7 is beyond both lists, so it counts as not found and its name is empty, which
  // leaves the text starting with the colon. In the last case the player's own waystone is the
  // only one found, so the hint asks to find others.
  const std::vector<Case> cases = {
      {2, {}, {1, 1, 0}, "Fen: a waystone not yet found (go to it first)", false},
      {7, 0, {1, 1, 0}, ": a waystone not yet found (go to it first)", false},
      {1, {}, {1, 1, 0}, "Hill: travel from any waystone you’ve found", false},
      {1, 1, {1, 1, 0}, "You’re at Hill’s waystone", false},
      {1, 0, {1, 1, 0}, "From Brook to Hill", true},
      {{}, {}, {1, 1, 0}, "", false},
      {{}, 0, {1, 1, 0}, "At Brook’s waystone: pick a found waystone to travel to", false},
      {{}, 0, {1, 0, 0}, "At Brook’s waystone: find others to travel between them", false},
  };
  for (const Case& c : cases) {
    const mo::Hint hint = mo::waystone_hint(c.selected, c.here, c.found, waystones);
    EXPECT_EQ(hint.text, c.text);
    EXPECT_EQ(hint.can_travel, c.travel) << c.text;
  }
}

}  // namespace
