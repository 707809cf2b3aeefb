/*
 * Checks the kind words, the parsing of good and bad lines, the per-chunk lookups and a round trip
 * through `sample::write_sound_places`. Since the parser reports nothing, a bad line shows only by
 * its absence, so the tests compare whole record vectors.
 */
#include "ov_world/sound_places.hpp"

#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ov_world::sound_places {
namespace {

TEST(SoundPlaceKinds, AreExactWordsWithEveryOtherWordDropped) {
  struct Case {
    std::string_view word;
    std::uint8_t kind;
  };
  // Case and blanks count: `Owl` and `owl ` with its trailing space are unknown words, as is the
  // prefix `frog`.
  const Case cases[] = {
      {"frogs", 0}, {"owl", 1},          {"woodpecker", 2}, {"creak", 3},   {"water", 4}, {"bell", 5},
      {"door", 6},  {"Owl", kNoKind},    {"owl ", kNoKind}, {"", kNoKind},  {"frog", kNoKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(kind_from_name(c.word), c.kind);
  }
}

TEST(SoundPlacesFile, ReadsEachRecordAndDropsBadLines) {
  // Dropped besides the comments and the blank line are those with a capitalised kind, a missing
  // number, a two-letter record, `x` for a number and the unknown letter `q`. The bytes c2 a0 are
  // a no-break space in UTF-8, which splits words too; the literal is broken after them because
  // the `f` of `frogs` would otherwise be taken as another digit of the hex escape.
  const SoundPlaces p = parse_sound_places(
      "e owl 10 5 -3 0.8\n"
      "e Owl 10 5 -3 0.8\n"
      "e owl 10 5 -3\n"
      "#e frogs 1 2 3 4\n"
      "   # w 1 2 3 4\n"
      "ee frogs 1 2 3 4\n"
      "e frogs 1 2 x 4\n"
      "\t\n"
      "w 1 2 3.5 -4\r\n"
      "a pass 100 -200 50\n"
      "a pass 100 -200\n"
      "f -0.5 1 64\n"
      "q 1 2 3\n"
      "e\xc2\xa0" "frogs\t64 0 0 +1e0\n"
      "f 1 2 3");
  EXPECT_EQ(p.emitters, (std::vector<SoundEmitter>{{10, 5, -3, 0.8, 1}, {64, 0, 0, 1, 0}}));
  EXPECT_EQ(p.waters, (std::vector<StillWater>{{1, 2, 3.5, -4}}));
  EXPECT_EQ(p.areas, (std::vector<NamedArea>{{"pass", 100, -200, 50}}));
  EXPECT_EQ(p.braziers, (std::vector<Brazier>{{-0.5, 1, 64}, {1, 2, 3}})) << "the last line needs no LF";
  // Chunks: (10, -3) is (0, -1); x 64 is chunk 1; x -0.5 is chunk -1.
  EXPECT_EQ(std::vector<std::uint32_t>(p.emitters_in({0, -1}).begin(), p.emitters_in({0, -1}).end()),
            (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(p.emitters_in({1, 0}).size(), 1u);
  EXPECT_EQ(p.braziers_in({-1, 1}).size(), 1u);
  EXPECT_EQ(p.braziers_in({0, 0}).size(), 1u);
  EXPECT_TRUE(p.emitters_in({5, 5}).empty());
}

TEST(SoundPlacesFile, EmptyTextIsAnEmptySet) {
  const SoundPlaces p = parse_sound_places("");
  EXPECT_TRUE(p.emitters.empty() && p.waters.empty() && p.areas.empty() && p.braziers.empty());
  EXPECT_TRUE(p.emitters_by_chunk.empty() && p.braziers_by_chunk.empty());
}

// The export's writer and the reader agree on every record and kind, and on numbers whose short forms are
// awkward (a third, a tiny negative, a large power of ten, minus zero).
TEST(SoundPlacesFile, ReadsBackWhatTheWriterWrote) {
  SoundPlaces places;
  // The loop bound is the number of kind words, so a new word needs a higher bound to be covered
  // here.
  for (std::uint8_t kind = 0; kind < 7; ++kind) places.emitters.push_back({1.0 / 3.0, -1e-7, 64.0 * kind, 0.8, kind});
  // -0.0 equals 0.0 under `==`, so this shows that it reads as a zero, not that its sign survives.
  places.waters = {{50, -10, 7, 21.2}, {-0.0, 1e21, 0.5, -4}};
  places.areas = {{"pass", 100, -200, 50}, {"Galgeeika", 3, 4, 1.25}};
  places.braziers = {{19365.5, 20.25, -0.1}, {-1, -2, -3}};
  const SoundPlaces back = parse_sound_places(sample::write_sound_places(places));
  EXPECT_EQ(back.emitters, places.emitters);
  EXPECT_EQ(back.waters, places.waters);
  EXPECT_EQ(back.areas, places.areas);
  EXPECT_EQ(back.braziers, places.braziers);
  EXPECT_EQ(back.braziers_in({302, -1}).size(), 1u) << "x 19365.5 is chunk 302, z -0.1 chunk -1";
}

}  // namespace
}  // namespace ov_world::sound_places
