/*
 * Checks the text format of the kept places and the way places are held back, merged and written.
 * The format tests run on strings alone. The Keeping fixture drives keep_place and poll_places
 * over a real storage in a scratch folder, where answers come later, so its tests poll until
 * nothing is pending before they read the file. The failure test completes pending answers by
 * hand, which needs no failing disk.
 */
#include "ov_app/play/saves_places.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::play::saves {
namespace {

using ov_platform::testing::CapturingLogger;

constexpr std::string_view kRealm = "00c0ffee12345678";
const PlaceKey kKay{.account = "account-7", .world = "w-home", .knight = "k1"};

// Formatted in one piece: g++ 12 at -O2 takes a chain of string + for an out-of-bounds copy (-Warray-bounds).
std::string file(std::string_view lines) { return fmt::format("{}\n{}", kPlacesHeader, lines); }

TEST(KnightPlacesFile, EachLineReadsOnItsOwnAndALineThatDoesNotSaysWhy) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> faults;
    std::size_t places;
  };
  // Eight fields: account, world, knight, realm hash, x, y, z and heading; three more follow for
  // each horse. Appending "1 2" therefore leaves a horse incomplete, and fifteen numbers make five
  // horses, one over the limit. Faults count fields from 1 along this line, so y is field 6.
  const std::string good = "account-7 w-home k1 00c0ffee12345678 100.5 3.25 200.25 1.5";
  const Case cases[] = {
      {"no file", "", {}, 0},
      {"only the header", file(""), {}, 0},
      {"another header", "ombrevel knight places 2\n" + good + "\n",
       {"no header: none of the knights' places read"}, 0},
      {"a knight with two horses, CRLF and blank lines", file("\r\n" + good + " -1950 -1840 0.5 +3 1e2 -0\r\n"), {}, 1},
      {"a field short", file("account-7 w-home k1 00c0ffee12345678 100.5 3.25 200.25\n" + good + "\n"),
       {"line 2: not a knight in a world and his place"}, 1},
      {"a horse's field short", file(good + " 1 2\n"), {"line 2: not a knight in a world and his place"}, 0},
      {"two spaces", file("account-7  w-home k1 00c0ffee12345678 100.5 3.25 200.25 1.5\n"),
       {"line 2: not a knight in a world and his place"}, 0},
      {"an id of 129 bytes", file(std::string(129, 'a') + " w k 00c0ffee12345678 1 2 3 4\n"),
       {"line 2: an id that is not 1 to 128 printable characters"}, 0},
      {"a realm's hash in capitals", file("a w k 00C0FFEE12345678 1 2 3 4\n"),
       {"line 2: a realm's hash that is not 16 hexadecimal digits"}, 0},
      {"a realm's hash of 15 digits", file("a w k 0c0ffee12345678 1 2 3 4\n"),
       {"line 2: a realm's hash that is not 16 hexadecimal digits"}, 0},
      {"a number that is not finite", file("a w k 00c0ffee12345678 1 nan 3 4\na w k2 00c0ffee12345678 1 2 inf 4\n"),
       {"line 2: field 6 is not a number", "line 3: field 7 is not a number"}, 0},
      {"a word for a number", file("a w k 00c0ffee12345678 1 2 3 north\n"), {"line 2: field 8 is not a number"}, 0},
      {"five horses", file(good + " 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5\n"), {"line 2: more than 4 horses"}, 0},
      {"the same knight in the same world twice: the first stays", file(good + "\n" + good + " 9 9 9\n"),
       {"line 3: the knight's place in the world is listed already"}, 1},
      {"the same knight in two worlds, two knights in one", file(good + "\naccount-7 w-away k1 00c0ffee12345678 0 0 0 0\n"
                                                                "account-7 w-home k2 00c0ffee12345678 0 0 0 0\n"),
       {}, 3},
  };
  for (const Case& c : cases) {
    const PlacesRead read = parse_places(c.text);
    EXPECT_EQ(read.faults, c.faults) << c.name;
    EXPECT_EQ(read.places.size(), c.places) << c.name;
  }
  // Horse numbers fill x, z and heading in turn: "+3 1e2 -0" reads as 3, 100 and 0, since a
  // leading plus and an exponent are accepted and negative zero compares equal to zero.
  const PlacesRead read = parse_places(file(good + " -1950 -1840 0.5 +3 1e2 -0\n"));
  ASSERT_EQ(read.places.count(kKay), 1u);
  const KnightPlace& kay = read.places.at(kKay);
  EXPECT_EQ(kay, (KnightPlace{.realm = std::string(kRealm), .x = 100.5, .y = 3.25, .z = 200.25, .heading = 1.5,
                              .horses = {{.x = -1950, .z = -1840, .heading = 0.5}, {.x = 3, .z = 100, .heading = 0}}}));
}

TEST(KnightPlacesFile, ThePastLimitLinesAreLeftOutAndWhatIsReadIsWrittenBackAsItReads) {
  std::string lines;
  // The bound is inclusive, so one line too many is made. Entry i sits on file line i + 2, after
  // the header, which puts the surplus one on line kMostPlaces + 2.
  for (std::size_t i = 0; i <= kMostPlaces; ++i) lines += fmt::format("a w k{} 00c0ffee12345678 {} 0.1 -2 3\n", i, i);
  const PlacesRead read = parse_places(file(lines));
  EXPECT_EQ(read.places.size(), kMostPlaces);
  EXPECT_EQ(read.faults, std::vector<std::string>{fmt::format("line {}: past {} places", kMostPlaces + 2, kMostPlaces)});

  // The text has to give every number back exactly for the reread map to equal this one: 0.1 stays
  // short, and 1e21 is spelled out in digits without an exponent.
  const KnightPlaces kept{{kKay, {.realm = std::string(kRealm), .x = 0.1, .y = -3, .z = 1e21, .heading = 2.5,
                                   .horses = {{.x = -0.5, .z = 12, .heading = -1}}}}};
  const std::string text = places_text(kept);
  EXPECT_EQ(text, file("account-7 w-home k1 00c0ffee12345678 0.1 -3 1000000000000000000000 2.5 -0.5 12 -1\n"));
  const PlacesRead again = parse_places(text);
  EXPECT_TRUE(again.faults.empty());
  EXPECT_EQ(again.places, kept);
}

// The kept places over a storage in a scratch folder, a local game of Kay's in his home world played.
struct Keeping : ::testing::Test {
  ov_platform::testing::ScratchDir dir;
  // Declared after the folder it writes to, so it is destroyed first and the folder outlives it.
  std::optional<ov_platform::storage::Storage> storage =
      ov_platform::storage::Storage::start_with(dir.path(), ov_platform::internal::start_thread);
  PlaceSaves saves{.playing = kKay};
  KnightPlace here{.realm = std::string(kRealm), .x = 1, .y = 2, .z = 3, .heading = 0.5, .horses = {}};

  // Waits for the writes and the read together, because taking the read's answer can itself start
  // a write in the same poll.
  void drain() {
    ASSERT_TRUE(ov_platform::testing::eventually([&] {
      poll_places(saves, &*storage);
      return saves.writes.empty() && !saves.read;
    }));
  }
  std::optional<std::string> written() { return ov_platform::testing::read_text(dir.path() / kPlacesFile); }
};

TEST_F(Keeping, APlaceKeptBeforeTheFileIsReadIsWrittenWithTheFilesPlacesOnceItIs) {
  const std::string other = "account-7 w-away k1 00c0ffee12345678 9 9 9 9\n";
  ov_platform::testing::write_text(dir.path() / kPlacesFile, file(other + "this line does not read\n"));
  saves.read = storage->read(kPlacesFile);
  // Even if the storage has answered by now, the read counts as out until poll_places takes it, so
  // this place is held back whatever the timing.
  keep_place(saves, here, 10.0, &*storage);
  EXPECT_TRUE(saves.writes.empty()) << "the file is not replaced unread";
  EXPECT_EQ(saves.looked_at, 10.0);
  CapturingLogger logger;
  drain();
  EXPECT_EQ(logger.records(), std::vector<std::string>{
                                  "WARN ov_app::play::saves: knight-places.txt: line 3: not a knight in a world and his place"});
  // w-away sorts before w-home, and the unreadable line is gone because the file is rewritten from
  // the map.
  EXPECT_EQ(written(), file(other + "account-7 w-home k1 00c0ffee12345678 1 2 3 0.5\n")) << "in key order";
  EXPECT_EQ(saves.places.size(), 2u);
}

TEST_F(Keeping, AnUnchangedPlaceIsNotWrittenAgainAndNothingIsKeptWithoutAGame) {
  keep_place(saves, here, 1.0, &*storage);
  drain();
  ASSERT_TRUE(written());
  std::filesystem::remove(dir.path() / kPlacesFile);
  // The place equals the kept one, so the call returns before any write, though after moving
  // looked_at on.
  keep_place(saves, here, 31.0, &*storage);
  EXPECT_TRUE(saves.writes.empty());
  EXPECT_EQ(saves.looked_at, 31.0) << "looked at all the same";
  here.x = 1.5;
  keep_place(saves, here, 61.0, &*storage);
  drain();
  EXPECT_EQ(written(), file("account-7 w-home k1 00c0ffee12345678 1.5 2 3 0.5\n"));

  saves.playing.reset();
  here.x = 7;
  keep_place(saves, here, 91.0, &*storage);
  EXPECT_TRUE(saves.writes.empty());
  saves.playing = PlaceKey{.account = "", .world = "w-home", .knight = "k1"};
  keep_place(saves, here, 121.0, &*storage);
  EXPECT_TRUE(saves.writes.empty()) << "an account without an id keeps nothing";
}

TEST_F(Keeping, AFailedReadOrWriteIsAWarningAndTheGameGoesOn) {
  CapturingLogger logger;
  // Shares its state with the copy in saves.read, so completing it here lets the next poll find
  // the answer.
  auto failed = ov_platform::Pending<ov_platform::DataResult>::create();
  saves.read = failed;
  complete_pending(failed, ov_platform::DataResult(std::unexpected(ov_platform::StorageError{
                               .kind = ov_platform::StorageErrorKind::Failed, .text = "disk gone"})));
  poll_places(saves, &*storage);
  EXPECT_FALSE(saves.read);
  auto write = ov_platform::Pending<ov_platform::DoneResult>::create();
  saves.writes.push_back(write);
  complete_pending(write, ov_platform::DoneResult(std::unexpected(ov_platform::StorageError{
                              .kind = ov_platform::StorageErrorKind::Failed, .text = "disk full"})));
  // The failed write is dropped from the list, not tried again.
  poll_places(saves, &*storage);
  EXPECT_TRUE(saves.writes.empty());
  const std::vector<std::string> lines = logger.records();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("WARN ov_app::play::saves: reading knight-places.txt: ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("WARN ov_app::play::saves: saving knight-places.txt: ")) << lines[1];
}

}  // namespace
}  // namespace ov_app::play::saves
