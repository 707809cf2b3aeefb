/*
 * Checks the profile text in both directions and the saving of looks against a real storage over a
 * scratch folder. The `ProfileFile` tests feed text to the parser and compare the records, the
 * written text and the captured warnings. The `LooksSaving` fixture adds a simulation with one
 * player, so that `save_looks` and `poll` can be driven step by step. Reads whose timing or
 * failure matters are pending objects which the test completes itself.
 */
#include "ov_app/play/saves_profile.hpp"

#include "ov_app/play/saves.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/barber.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_app::play::saves {
namespace {

using ov_platform::testing::CapturingLogger;
using ov_rules::looks::Looks;

// Gives the code as it stands in a looks line, so expected lines can be built without fixed code
// strings.
std::string code_of(const Looks& looks) {
  return std::string(ov_rules::looks::looks_code_str(ov_rules::looks::looks_code(looks)));
}

// Looks meant to differ from both the drawn and the default ones. With every field at 1 the voice
// look is 0x01010101, which is easy to recognise in an assertion.
Looks other_looks() {
  Looks looks{.helmet = 1};
  looks.fields.fill(1);
  return looks;
}

TEST(ProfileFile, LinesAreTakenByTheirKeysWithinTheLimits) {
  // Valid options text for the world lines: options that don't read would log a warning, and each
  // case must stay silent.
  const std::string normal = world_options_text(base_world_options());
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::uint32_t> knights;
    std::vector<std::uint32_t> worlds;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> last;
    std::uint32_t next;
  };
  // In the first case "x A" and the blank name are rejected before five knights are stored, and
  // "+4" reads as 4, so knight 6 is the first over the limit. In the second, world 3 has a blank
  // name and takes no place, so 4 is stored third and 5 is ignored.
  const Case cases[] = {
      {"a sixth knight is ignored; rejected lines do not count",
       "ombrevel profile 1\nknight x A\nknight 9    \nknight 1 A\nknight 2 B\nknight 3 C\nknight +4 D\n"
       "knight 5 E\nknight 6 F\n",
       {1, 2, 3, 4, 5}, {}, std::nullopt, 0},
      {"a fourth world is ignored",
       "ombrevel profile 1\nworld 1 " + normal + " A\nworld 2 " + normal + " B\nworld 3 " + normal + "  \nworld 4 " +
           normal + " C\nworld 5 " + normal + " D\nworld x " + normal + " E\n",
       {}, {1, 2, 4}, std::nullopt, 0},
      {"next x gives 0; last with one number keeps the earlier pair",
       "ombrevel profile 1\nnext 7\nlast 1 2 9\nnext x\nlast 4\n", {}, {}, std::pair{1u, 2u}, 0},
      {"a header with spaces and CRLF lines read",
       "  ombrevel profile 1 \r\nnext 3\r\nknight 1 Sir A\r\nlast 1 1", {1}, {}, std::pair{1u, 1u}, 3},
      {"unknown keys, lines without a space and keys matched exactly are skipped",
       "ombrevel profile 1\nnext\nNext 4\n next 5\nlevel 3\nknight 2 B\n", {2}, {}, std::nullopt, 0},
      {"duplicate knight ids are kept", "ombrevel profile 1\nknight 1 A\nknight 1 B\n", {1, 1}, {}, std::nullopt, 0},
      {"an id past u32 is not read", "ombrevel profile 1\nknight 4294967296 A\nnext 4294967295\n", {}, {},
       std::nullopt, 4294967295u},
  };
  for (const Case& c : cases) {
    // A fresh logger for each case, so a warning is charged to the case that caused it. Skipped
    // lines here must log nothing.
    CapturingLogger logger;
    const Profile profile = parse_profile(c.text);
    std::vector<std::uint32_t> knights, worlds;
    for (const SavedKnight& k : profile.knights) knights.push_back(k.id);
    for (const SavedWorld& w : profile.worlds) worlds.push_back(w.id);
    EXPECT_EQ(knights, c.knights) << c.name;
    EXPECT_EQ(worlds, c.worlds) << c.name;
    EXPECT_EQ(profile.last, c.last) << c.name;
    EXPECT_EQ(profile.next, c.next) << c.name;
    EXPECT_TRUE(logger.records().empty()) << c.name << ": " << logger.records().front();
  }
  // Spaces around the name are trimmed but the double space inside it stays.
  const Profile names = parse_profile("ombrevel profile 1\nknight 1   Sir  A B  \n");
  EXPECT_EQ(names.knights.at(0).name, "Sir  A B");
}

TEST(ProfileFile, AWrongHeaderGivesAnEmptyProfileWithAWarningUnlessTheFileIsEmpty) {
  // The third text has the right header on its second line. That is refused, because only the
  // first line is compared.
  for (const std::string_view text : {"", "ombrevel profile 2\nknight 1 A\n", "\nombrevel profile 1\n"}) {
    CapturingLogger logger;
    EXPECT_EQ(parse_profile(text), Profile{}) << text;
    if (text.empty()) {
      EXPECT_TRUE(logger.records().empty());
    } else {
      EXPECT_EQ(logger.records(), std::vector<std::string>{
                                      "WARN ov_app::play::saves: profile.txt doesn't read: no knights or worlds"});
    }
  }
}

TEST(ProfileFile, LooksLinesSetTheLooksOfAKnightReadBefore) {
  // The looks and the drawn ones must differ, or the cases couldn't tell a line that was applied
  // from one that was ignored.
  const std::string code = code_of(other_looks());
  const Looks drawn = new_knight(1, "A").looks;
  struct Case {
    std::string line;
    Looks looks;
    bool chosen;
    bool warned;
  };
  // Only the exact word "chosen" right after the code sets the flag. A line for unknown knight 2
  // is dropped without a warning, while a code short of its first character warns and leaves
  // knight 1 as drawn.
  const Case cases[] = {
      {"looks 1 " + code + " chosen", other_looks(), true, false},
      {"looks 1 " + code, other_looks(), false, false},
      {"looks 1 " + code + " picked", other_looks(), false, false},
      {"looks 1 " + code + " chosen more", other_looks(), true, false},
      {"looks 2 " + code + " chosen", drawn, false, false},
      {"looks 1 " + code.substr(1) + " chosen", drawn, false, true},
  };
  for (const Case& c : cases) {
    CapturingLogger logger;
    const Profile profile = parse_profile("ombrevel profile 1\nknight 1 A\n" + c.line + "\n");
    ASSERT_EQ(profile.knights.size(), 1u);
    EXPECT_EQ(profile.knights[0].looks, c.looks) << c.line;
    EXPECT_EQ(profile.knights[0].chosen, c.chosen) << c.line;
    EXPECT_EQ(logger.records().size(), c.warned ? 1u : 0u) << c.line;
    // The index is reached only in the warned case; the count check before it doesn't stop the
    // test.
    if (c.warned) {
      EXPECT_EQ(logger.records()[0], "WARN ov_app::play::saves: knight 1's looks don't read: drawn from its id");
    }
  }
  // A looks line before its knight's line is not remembered.
  const Profile early = parse_profile("ombrevel profile 1\nlooks 1 " + code + " chosen\nknight 1 A\n");
  EXPECT_EQ(early.knights.at(0).looks, drawn);
  EXPECT_FALSE(early.knights.at(0).chosen);
}

TEST(ProfileFile, AProfileReadsBackAsItWasWritten) {
  // The three knights cover the cases of a looks line: 3 is as drawn and needs none, 5 has drawn
  // looks but is chosen, and 7 has other looks without being chosen.
  Profile profile;
  profile.next = 12;
  profile.last = std::pair{3u, 4u};
  profile.knights.push_back(new_knight(3, "Sir  A B"));
  SavedKnight chosen = new_knight(5, "C");
  chosen.chosen = true;
  profile.knights.push_back(chosen);
  SavedKnight barbered = new_knight(7, "D");
  barbered.looks = other_looks();
  profile.knights.push_back(barbered);
  ov_sim::WorldOptions hard = preset_world_options(ov_sim::Preset::Hard);
  profile.worlds.push_back({.name = "The  Marches", .options = hard, .id = 4});

  const std::string text = profile_text(profile);
  const std::string normal_code = code_of(new_knight(5, "C").looks);
  // Lines come by kind, not by knight: both looks lines follow the last knight line. The double
  // spaces in the names are written unchanged.
  EXPECT_EQ(text, "ombrevel profile 1\nnext 12\nlast 3 4\nknight 3 Sir  A B\nknight 5 C\nknight 7 D\n"
                  "looks 5 " + normal_code + " chosen\nlooks 7 " + code_of(other_looks()) + "\nworld 4 " +
                  world_options_text(hard) + " The  Marches\n");
  // Knight 3 has no looks line, so equality here also shows that its looks are drawn again from
  // the id.
  EXPECT_EQ(parse_profile(text), profile);
  // An empty profile still writes its header and `next`, but no `last` line.
  EXPECT_EQ(profile_text(Profile{}), "ombrevel profile 1\nnext 0\n");
}

TEST(ProfileFile, SetKnightLooksAnswersWhetherAnythingChanged) {
  // Two knights share id 1, to show that only the first is changed.
  std::vector<SavedKnight> knights{new_knight(1, "A"), new_knight(1, "B")};
  EXPECT_FALSE(set_knight_looks(knights, 1, knights[0].looks));
  EXPECT_FALSE(set_knight_looks(knights, 2, other_looks()));
  EXPECT_TRUE(set_knight_looks(knights, 1, other_looks()));
  EXPECT_EQ(knights[0].looks, other_looks());
  EXPECT_NE(knights[1].looks, other_looks());
  EXPECT_FALSE(knights[0].chosen);
}

// A storage over a scratch folder, a game with a player whose knight and world the profile saves.
struct LooksSaving : ::testing::Test {
  ov_platform::testing::ScratchDir dir;
  Saves saves;
  ov_sim::Simulation sim = ov_sim::new_simulation(
      ov_sim::OptionsRecord{.seed = 5, .options = ov_sim::WorldOptions::offline_start()});
  std::uint32_t player = ov_sim::spawn_player(sim.world, 0, 0, 0, 0);

  // The `last` line stands before the knight and world it names, which is allowed because the
  // parser doesn't look them up. The pair must name both, or `save_looks` would return early in
  // every test.
  void SetUp() override {
    saves.storage = ov_platform::storage::Storage::start_with(dir.path(), ov_platform::internal::start_thread);
    saves.profile = parse_profile("ombrevel profile 1\nlast 1 2\nknight 1 A\nworld 2 x W\n");
  }
  void drain() {
    // The storage answers in its own time, so this polls until no write is left and the read has
    // been taken. It stops the test if that doesn't happen.
    ASSERT_TRUE(ov_platform::testing::eventually([&] {
      poll(saves);
      return saves.writes.empty() && !saves.read;
    }));
  }
};

TEST_F(LooksSaving, ABarberChangeIsWrittenOnlyOnceTheStartUpReadIsTaken) {
  ov_sim::set_looks(sim.world, player, other_looks());
  const std::vector<ov_sim::events::Event> events{
      ov_sim::events::Event(ov_sim::systems::barber::LooksChanged{.player = player})};
  // The test holds the same pending read as `saves`, so it stays unanswered until
  // `complete_pending` is called below.
  auto read = ov_platform::Pending<ov_platform::DataResult>::create();
  saves.read = read;
  save_looks(saves, true, sim.world, player, events);
  // The change reaches the profile in memory and the voice look at once; only the file has to
  // wait.
  EXPECT_EQ(saves.profile.knights[0].looks, other_looks());
  EXPECT_TRUE(saves.writes.empty()) << "the file is not written before it was read";
  EXPECT_EQ(saves.voices, (ov_audio::voices::VoiceLooks{{static_cast<std::int32_t>(player), 0x01010101u}}));

  // An empty value stands for an absent file, so taking this answer leaves the profile and its
  // changed looks in place.
  complete_pending(read, ov_platform::DataResult(std::nullopt));
  // The looks must change again, because `save_looks` writes only when they differ from the saved
  // ones.
  const Looks newer{};
  ov_sim::set_looks(sim.world, player, newer);
  save_looks(saves, true, sim.world, player, events);
  // One write is listed, since `save_looks` polls before adding it and not after.
  EXPECT_EQ(saves.writes.size(), 1u);
  drain();
  const auto written = ov_platform::testing::read_text(dir.path() / "profile.txt");
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(parse_profile(*written).knights.at(0).looks, newer);
}

TEST_F(LooksSaving, WithoutABarberDriftedLooksArePutBackAndNothingIsWritten) {
  // The simulation is changed without a barber event, which is what counts as drift.
  ov_sim::set_looks(sim.world, player, other_looks());
  save_looks(saves, true, sim.world, player, {});
  EXPECT_EQ(ov_sim::looks_of(sim.world, player), saves.profile.knights[0].looks);
  // Putting the looks back also sets the player's voice look.
  EXPECT_EQ(saves.voices.size(), 1u);
  EXPECT_TRUE(saves.writes.empty());

  // An online game, or a last pair naming no saved world, leaves the player alone.
  ov_sim::set_looks(sim.world, player, other_looks());
  save_looks(saves, false, sim.world, player, {});
  // Knight 1 exists but world 3 doesn't, so this call is turned away by the world check alone.
  saves.profile.last = std::pair{1u, 3u};
  save_looks(saves, true, sim.world, player, {});
  EXPECT_EQ(ov_sim::looks_of(sim.world, player), other_looks());
}

TEST_F(LooksSaving, PollReadsTheFileAndLogsFailedReads) {
  // The file has to be there before the read starts, or the read could find nothing and `next`
  // would stay 0.
  ov_platform::testing::write_text(dir.path() / "profile.txt", "ombrevel profile 1\nnext 9\n");
  saves.read = saves.storage->read("profile.txt");
  drain();
  EXPECT_EQ(saves.profile.next, 9u);

  // Created after the first read is done, so the count below covers the failed read only.
  CapturingLogger logger;
  auto failed = ov_platform::Pending<ov_platform::DataResult>::create();
  saves.read = failed;
  complete_pending(failed, ov_platform::DataResult(std::unexpected(ov_platform::StorageError{
                               .kind = ov_platform::StorageErrorKind::Failed, .text = "disk gone"})));
  poll(saves);
  EXPECT_FALSE(saves.read.has_value());
  // A failed read clears the pending read but keeps the profile from before, so `next` is still 9.
  EXPECT_EQ(saves.profile.next, 9u);
  ASSERT_EQ(logger.records().size(), 1u);
  EXPECT_TRUE(logger.records()[0].starts_with("WARN ov_app::play::saves: reading profile.txt: ")) << logger.records()[0];
}

}  // namespace
}  // namespace ov_app::play::saves
