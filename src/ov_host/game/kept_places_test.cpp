/*
 * Checks kept places from both sides: a table of texts goes through `read_kept_places`, and
 * `KeptPlaces` objects work on real files in a scratch folder. The line `kPlaceLine` ties the two
 * together, as the text the reader must accept and the exact text `keep` must write. The last test
 * checks what the constructor logs and does with a file it refuses.
 */
#include "ov_host/game/kept_places.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ov_host::game {
namespace {

using ov_sim::kept_place::KnightPlace;
using ov_sim::kept_place::PlaceKey;

constexpr std::string_view kKeptRealm = "00c0ffee12345678";
// Account, world, knight and realm, then the knight's x, y, z and heading, then x, z and heading
// of one horse. The realm must stay equal to `kKeptRealm`, and the numbers to those of `place` in
// the round trip below.
const std::string kPlaceLine = "ann w1 k1 00c0ffee12345678 100.5 3.25 200.25 1.5 -1950 -1840 0.5";

std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(KeptPlacesRead, AFileReadsLineByLineUnlessItIsNoFileOfPlacesAtAll) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t places;
    std::vector<std::string> faults;
    std::string refused;  // empty: read
  };
  const std::string header = "ombrevel knight places 1\n";
  const Case cases[] = {
      {"an empty file", "", 0, {}, ""},
      {"the header alone", header, 0, {}, ""},
      {"a line that reads and one that does not", header + kPlaceLine + "\nann w1 k2 0 1 2\n", 1,
       {"line 3: not a knight in a world and his place"}, ""},
      {"another header", "ombrevel knight places 2\n" + kPlaceLine + "\n", 0, {}, "no header: none of the knights' places read"},
      {"a header cut short", "ombrevel kni", 0, {}, "no header: none of the knights' places read"},
      {"longer than the host writes", header + std::string(kMostKeptPlacesBytes, '\n'), 0, {}, "longer than 2097152 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_kept_places(text_bytes(c.text));
    if (!c.refused.empty()) {
      // A failed ASSERT ends the whole test, not just this row; the trace above tells which row it
      // was.
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.refused);
      // A refused read holds no places, so the checks below must not reach into it.
      continue;
    }
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->places.size(), c.places);
    EXPECT_EQ(read->faults, c.faults);
  }
}

TEST(KeptPlaces, APlaceKeptIsReadByTheNextHostAndWakesItsKnightOnlyOverTheRealmItWasTakenIn) {
  ov_platform::testing::ScratchDir dir;
  const std::filesystem::path file = dir.path() / kKeptPlacesFile;
  const PlaceKey ann{.account = "ann", .world = "w1", .knight = "k1"};
  const KnightPlace place{.realm = std::string(kKeptRealm), .x = 100.5, .y = 3.25, .z = 200.25, .heading = 1.5,
                          .horses = {{.x = -1950.0, .z = -1840.0, .heading = 0.5, .reins = std::nullopt}}};
  {
    // This object goes before `again` is made, so what `again` knows can only have come from the
    // file.
    KeptPlaces places(file);
    EXPECT_FALSE(places.wake(ann, kKeptRealm)) << "no file yet";
    places.keep(ann, place);
    // Fields in the file are parted by spaces, so `w 2` would read as two of them. The exact text
    // compared below shows that this call added no line.
    places.keep({.account = "ann", .world = "w 2", .knight = "k1"}, place);  // an id the file cannot hold
  }
  EXPECT_EQ(ov_platform::testing::read_text(file), "ombrevel knight places 1\n" + kPlaceLine + "\n");
  KeptPlaces again(file);
  EXPECT_EQ(again.wake(ann, kKeptRealm), ov_sim::kept_place::wake_of(place));
  // Only the last digit of the realm differs, 9 for 8: the key matches, yet nobody wakes.
  EXPECT_FALSE(again.wake(ann, "00c0ffee12345679")) << "the world's realm changed";
  EXPECT_FALSE(again.wake({.account = "ann", .world = "w1", .knight = "k2"}, kKeptRealm));
  EXPECT_FALSE(KeptPlaces().keeps());
  EXPECT_TRUE(again.keeps());
}

TEST(KeptPlaces, AFileTooLongIsRefusedUnreadAndSetAside) {
  ov_platform::testing::ScratchDir dir;
  const std::filesystem::path file = dir.path() / kKeptPlacesFile;
  // The header is right, so the length alone, again 2097177 bytes, is what gets this file refused.
  ov_platform::testing::write_text(file, "ombrevel knight places 1\n" + std::string(kMostKeptPlacesBytes, ' '));
  std::vector<std::string> logged;
  {
    ov_platform::testing::CapturingLogger logger;
    const KeptPlaces places(file);
    // Copied out while the logger still lives, for the check after the block.
    logged = logger.records();
  }
  // The whole list is compared, so a second record would fail the test as well. The message begins
  // with the full path but names the moved file without its folder.
  EXPECT_EQ(logged, std::vector<std::string>{"WARN ov_host::game::kept_places: " + file.string() +
                                             ": refused, longer than 2097152 bytes: moved to knight-places.txt.bad, "
                                             "and the knights' places are kept anew"});
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(file.string() + ".bad"));
}

}  // namespace
}  // namespace ov_host::game
