/*
 * Checks the summary's exact text, starting from options that add no part except "Classic mode"
 * and changing a few at a time. The first test covers the bare names of the two game types with
 * fun mode on and off; the second covers the wording, the order of the parts and the options that
 * must stay silent.
 */
#include "ov_app/account/summary.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace ov_app::account {
namespace {

// Every option at its usual value, fun mode off.
ov_sim::WorldOptions usual_options(ov_sim::GameType type) {
  // Each option the summary reads is set here, so the expected texts do not depend on the member
  // defaults of `WorldOptions`.
  ov_sim::WorldOptions o;
  o.type = type;
  o.preset = ov_sim::Preset::Normal;
  o.levelMin = 0;
  o.levelMax = 100;
  o.comeback = ov_sim::Comeback::Normal;
  o.revives = o.horses = o.healthRegen = o.chat = true;
  o.sword = o.bow = o.magic = true;
  o.friendlyFire = false;
  o.respawn = ov_rules::options::Respawn::Yes;
  o.afterDefeat = ov_rules::options::AfterDefeat::Restart;
  o.kicks = ov_sim::Kicks::Host;
  o.timeOfDay = ov_sim::TimeOfDay::Cycle;
  o.dayLength = ov_rules::options::DayLength::Normal;
  o.weather = ov_rules::weather::Climate::Dynamic;
  o.pausing = ov_sim::Pausing::Anyone;
  o.joining = ov_rules::options::Joining::Anytime;
  o.startWave = 1;
  o.endWave = 0;
  o.funMode = false;
  return o;
}

// Waves worlds carry their type's name in both modes, while exploration shows "Plum" only with fun
// mode on.
TEST(OptionsSummary, UsualWorlds) {
  auto exploration = usual_options(ov_sim::GameType::Exploration);
  EXPECT_EQ(options_summary(exploration), "Classic mode");
  exploration.funMode = true;
  EXPECT_EQ(options_summary(exploration), "Plum");
  auto waves = usual_options(ov_sim::GameType::Waves);
  EXPECT_EQ(options_summary(waves), "Waves · Classic mode");
  waves.funMode = true;
  EXPECT_EQ(options_summary(waves), "Waves");
}

TEST(OptionsSummary, EachPartInItsPlace) {
  using Edit = void (*)(ov_sim::WorldOptions&);
  // The lambdas capture nothing, so each converts to the plain function pointer `Edit`. Some edits
  // must leave no trace: `Locked` joining in exploration gives just "Plum", and a long day under a
  // fixed night gives only "always night".
  const std::tuple<ov_sim::GameType, Edit, const char*> cases[] = {
      {ov_sim::GameType::Waves, [](auto& o) { o.levelMin = o.levelMax = 5; }, "Waves · level 5 only"},
      {ov_sim::GameType::Waves, [](auto& o) { o.levelMax = 40; }, "Waves · levels 0–40"},
      {ov_sim::GameType::Waves, [](auto& o) { o.levelMin = 3; o.levelMax = 250; }, "Waves · levels 3 and up"},
      {ov_sim::GameType::Waves, [](auto& o) { o.sword = o.magic = false; }, "Waves · bow only"},
      {ov_sim::GameType::Waves, [](auto& o) { o.bow = false; }, "Waves · no bow"},
      {ov_sim::GameType::Waves, [](auto& o) { o.sword = o.bow = o.magic = false; },
       "Waves · no sword or bow or magic"},
      {ov_sim::GameType::Waves, [](auto& o) { o.joining = ov_rules::options::Joining::Locked; },
       "Waves · locked after start"},
      {ov_sim::GameType::Exploration, [](auto& o) { o.joining = ov_rules::options::Joining::Locked; }, "Plum"},
      {ov_sim::GameType::Exploration,
       [](auto& o) { o.timeOfDay = ov_sim::TimeOfDay::Night; o.dayLength = ov_rules::options::DayLength::Long; },
       "always night · Plum"},
      {ov_sim::GameType::Exploration, [](auto& o) { o.dayLength = ov_rules::options::DayLength::Short; },
       "12-min days · Plum"},
      {ov_sim::GameType::Waves,
       [](auto& o) {
         // Changes many options at once to pin the order of the parts, which comes from
         // `options_summary` and not from the order of these lines. A new part placed between two
         // of these would need its place in the expected text only if one of these values brings
         // it out.
         o.preset = ov_sim::Preset::Hard;
         o.startWave = 3;
         o.endWave = 9;
         o.revives = false;
         o.respawn = ov_rules::options::Respawn::Never;
         o.afterDefeat = ov_rules::options::AfterDefeat::End;
         o.friendlyFire = true;
         o.horses = o.healthRegen = o.chat = false;
         o.kicks = ov_sim::Kicks::Vote;
         o.weather = ov_rules::weather::Climate::Rainy;
         o.pausing = ov_sim::Pausing::Host;
       },
       "Waves · Hard · starts at wave 3 · ends at wave 9 · no revives · no respawns · ends on defeat · friendly fire · "
       "no horses · no health regeneration · kick votes · rainy · chat off · only the host pauses"},
      {ov_sim::GameType::Exploration, [](auto& o) { o.comeback = ov_sim::Comeback::Never; o.funMode = false; },
       "enemies never come back · Classic mode"},
  };
  for (const auto& [type, edit, text] : cases) {
    // Built anew for each case, so no edit carries over to the next. Fun mode is turned on before
    // the edit runs, which lets the last case turn it off again.
    auto options = usual_options(type);
    options.funMode = true;
    edit(options);
    EXPECT_EQ(options_summary(options), text);
  }
}

}  // namespace
}  // namespace ov_app::account
