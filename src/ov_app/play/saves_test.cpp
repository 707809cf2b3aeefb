/*
 * Checks how a world's options are turned into one line of comma-separated pairs and read back.
 * The tests compare exact text, the records read from it and the warnings logged for values that
 * are refused. Several of them write a record and read it again, because the text leaves some
 * values to the preset word and that word has to bring them back. The last test covers the text of
 * single options.
 */
#include "ov_app/play/saves.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_app::play::saves {
namespace {

using ov_sim::Preset;
using ov_sim::WorldOptions;

// Order and spelling are part of what is checked. The pairs hold no spaces, which the profile's
// world line relies on to find where the name begins.
constexpr std::string_view kNormalExploration =
    "preset=normal,enemyHealth=100,enemyDamage=100,density=normal,comeback=normal,manaRegen=100,"
    "healthRegen=true,horses=true,timeOfDay=cycle,dayLength=normal,weather=dynamic,funMode=true,sword=true,"
    "bow=true,magic=true";

TEST(WorldOptionsText, ANormalExplorationWorldIsWrittenAsItsFifteenPairs) {
  EXPECT_EQ(world_options_text(base_world_options()), kNormalExploration);
  EXPECT_EQ(parse_world_options(kNormalExploration), base_world_options());
  // An empty text is no error: it gives the base options.
  EXPECT_EQ(parse_world_options(""), base_world_options());
}

TEST(WorldOptionsText, AWavesWorldAddsItsWaveOptionsAndReadsBack) {
  WorldOptions waves = preset_world_options(Preset::Hard);
  waves.type = ov_sim::GameType::Waves;
  waves.maxAlive = 25;
  waves.firstWaveDelay = 30;
  waves.afterDefeat = ov_rules::options::AfterDefeat::End;
  const std::string text = world_options_text(waves);
  // "preset=hard," has 12 characters and "type=waves," 11, so 23 cover both and show that the type
  // comes right after the preset.
  EXPECT_EQ(text.substr(0, 23), "preset=hard,type=waves,");
  // The wave options stand together just before the weapons. Those not set in this test appear as
  // well, such as waveBreak=5.
  EXPECT_NE(text.find(",waveGrowth=steep,maxAlive=25,firstWaveDelay=30,waveBreak=5,startWave=1,endWave=0,"
                      "afterDefeat=end,sword=true"),
            std::string::npos)
      << text;
  EXPECT_EQ(parse_world_options(text), waves);
}

TEST(WorldOptionsText, ValuesAreCheckedAgainstTheCatalogue) {
  struct Case {
    std::string_view text;
    std::string_view error;  // empty: reads
  };
  // Numbers may be written as 1e2 or 10.0, but a number that parses can still be refused, as 52 is
  // for enemyHealth. Words match by case, so "Dense" fails. Pairs with keys the text doesn't use,
  // and pieces without a value, are passed over without a warning.
  const Case cases[] = {
      {"enemyHealth=52", "enemyHealth is out of range"},
      {"enemyHealth=1e2", ""},
      {"enemyHealth=inf", "enemyHealth is out of range"},
      {"enemyHealth=45", "enemyHealth is out of range"},
      {"maxAlive=10.0", ""},
      {"firstWaveDelay=5", "firstWaveDelay is out of range"},
      {"endWave=0", ""},
      {"horses=yes", "horses is out of range"},
      {"density=Dense", "density is out of range"},
      {"preset=medium", "preset must be easy, normal, hard, brutal or custom"},
      {"sword=false,bow=false,magic=false", "at least one weapon must be allowed"},
      {"sword=1", "weapons.sword is not a weapon setting"},
      {"bleedOut=30,kicks=junk,nothing", ""},
  };
  for (const Case& c : cases) {
    ov_platform::testing::CapturingLogger logger;
    const WorldOptions read = parse_world_options(c.text);
    // Accepted texts only have to stay silent here; some of their values are checked after the
    // loop.
    if (c.error.empty()) {
      EXPECT_TRUE(logger.records().empty()) << c.text;
      continue;
    }
    // Stops the test when there is no record, since the next line indexes the first one.
    ASSERT_EQ(logger.records().size(), 1u) << c.text;
    EXPECT_EQ(logger.records()[0],
              fmt::format("WARN ov_app::play::saves: a world's options don't read ({}): the defaults", c.error))
        << c.text;
    // The fallback has easy as its preset while its enemyHealth is 100, so the field alone doesn't
    // tell which values a record holds.
    EXPECT_EQ(read.preset, Preset::Easy) << c.text;
    EXPECT_EQ(read.enemyHealth, 100u) << c.text;
  }
  EXPECT_EQ(parse_world_options("enemyHealth=1e2").enemyHealth, 100u);
  EXPECT_EQ(parse_world_options("maxAlive=10.0").maxAlive, 10u);
  // bleedOut is not read from the text: 30 is ignored and the value stays 15.
  EXPECT_EQ(parse_world_options("bleedOut=30").bleedOut, 15u);
}

TEST(WorldOptionsText, ThePresetIsNamedByTheValuesItEndsWith) {
  // The values decide and not the word: "custom" with nothing else leaves normal's values, so the
  // record is named normal. Easy with one value changed becomes custom.
  EXPECT_EQ(parse_world_options("preset=custom").preset, Preset::Normal);
  EXPECT_EQ(parse_world_options("preset=easy,enemyHealth=80").preset, Preset::Custom);
  // Spelling out three of normal's values on top of easy isn't enough to make the record normal.
  EXPECT_EQ(parse_world_options("preset=easy,enemyHealth=100,enemyDamage=100,density=normal").preset, Preset::Custom);
  EXPECT_EQ(parse_world_options("preset=brutal").enemyDamage, 200u);
  EXPECT_EQ(parse_world_options("type=exploration").type, ov_sim::GameType::Exploration);
  EXPECT_EQ(parse_world_options("type=anything").type, ov_sim::GameType::Exploration);
  // The last type in the text wins, and above an unknown type reads as exploration.
  EXPECT_EQ(parse_world_options("type=waves,type=exploration").type, ov_sim::GameType::Exploration);
  // A failing text keeps the type it read.
  ov_platform::testing::CapturingLogger logger;
  // The type survives although the refused `horses` value sends the record back to the defaults.
  EXPECT_EQ(parse_world_options("type=waves,horses=maybe").type, ov_sim::GameType::Waves);
}

// The text leaves bleedOut and reviveHealth (and outside waves worlds waveGrowth) to the preset word, so the word
// is one whose row gives back the first two: a record read, written and read again is the record read.
TEST(WorldOptionsText, WritingARecordReadKeepsTheValuesTheTextLeavesOut) {
  // Catches warnings for the whole test. The count at the end allows just one, from
  // "horses=valse", so none of the written texts may fail to read.
  ov_platform::testing::CapturingLogger logger;
  const WorldOptions fallback = parse_world_options("horses=valse");  // easy by its field, normal's values
  ASSERT_EQ(fallback.preset, Preset::Easy);
  const std::string text = world_options_text(fallback);
  EXPECT_TRUE(text.starts_with("preset=normal,")) << text;
  WorldOptions again = parse_world_options(text);
  EXPECT_EQ(again.bleedOut, fallback.bleedOut);
  EXPECT_EQ(again.reviveHealth, fallback.reviveHealth);
  EXPECT_EQ(again.waveGrowth, fallback.waveGrowth);
  // The preset is evened out before comparing: the text says normal while the fallback's field
  // says easy, and all other values must match.
  again.preset = fallback.preset;
  EXPECT_EQ(again, fallback);
  // Writing what was read gives the same text, so repeated saves don't drift.
  EXPECT_EQ(world_options_text(parse_world_options(text)), text);

  // A custom record on easy's values is written as easy; a record whose own row holds those values keeps its
  // word, whatever its other values.
  const WorldOptions edited = parse_world_options("preset=easy,enemyHealth=80");
  ASSERT_EQ(edited.preset, Preset::Custom);
  EXPECT_TRUE(world_options_text(edited).starts_with("preset=easy,")) << world_options_text(edited);
  // Here the field still says easy after the edit, unlike `edited`, whose preset became custom on
  // reading. Both are written with the word easy.
  WorldOptions named = preset_world_options(Preset::Easy);
  named.enemyHealth = 80;
  EXPECT_TRUE(world_options_text(named).starts_with("preset=easy,"));
  EXPECT_EQ(parse_world_options(world_options_text(named)).bleedOut, named.bleedOut);
  EXPECT_EQ(logger.records().size(), 1u);
}

// The three forms are a plain number, a lower-case word and true or false. A name that isn't an
// option gives an empty text, and so does "preset".
TEST(OptionValueText, NumbersChoicesAndSwitchesInTheirTextForms) {
  const WorldOptions o = base_world_options();
  EXPECT_EQ(option_value_text(o, "levelMax"), "100");
  EXPECT_EQ(option_value_text(o, "pausing"), "anyone");
  EXPECT_EQ(option_value_text(o, "afterDefeat"), "restart");
  EXPECT_EQ(option_value_text(o, "friendlyFire"), "false");
  EXPECT_EQ(option_value_text(o, "preset"), "");
  EXPECT_EQ(option_value_text(o, "nothing"), "");
}

}  // namespace
}  // namespace ov_app::play::saves
