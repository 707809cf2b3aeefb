/*
 * Pins the party helpers with rows of cases and with small worlds built by hand: owner matching,
 * member titles, horse lookup, pause notices, voice gains and the chat log. The world tests spawn
 * entities and fill the id map themselves, and no simulation step runs. The tests built on a case
 * table print the row's name on failure, so a broken rule can be told from its neighbours.
 */
#include "ov_app/sim_link/party.hpp"

#include "ov_rules/progress.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/level_curve.hpp"

#include <gtest/gtest.h>

namespace ov_app::party {
namespace {

// Absence on both sides counts as the same owner, absence on one side does not. The last rows rule
// out case folding and trimming: "Ada " with a trailing space is another name.
TEST(SameOwnerTest, ComparesNamesByteForByte) {
  const ov_sim::belongings::Knight ada{"Ada"};
  struct Case {
    const char* name;
    const ov_sim::belongings::Knight* knight;
    std::optional<std::string> owner;
    bool same;
  };
  const Case cases[] = {
      {"both absent", nullptr, std::nullopt, true},
      {"no knight, an owner", nullptr, "Ada", false},
      {"a knight, no owner", &ada, std::nullopt, false},
      {"the same name", &ada, "Ada", true},
      {"names differing in case", &ada, "ada", false},
      {"a longer name", &ada, "Ada ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_owner(c.knight, c.owner), c.same) << c.name;
}

TEST(MemberTitleTest, ComesFromTheGearsExperienceAndIsNoneWithoutGear) {
  ov_ecs::World sim;
  sim.insert_resource(ov_sim::ids::Ids{});
  // The expected title below is computed from these same thresholds, so the world and the
  // expectation share one curve.
  sim.insert_resource(ov_sim::LevelCurve{ov_rules::progress::level_thresholds({})});
  ov_sim::fighting::Gear gear;
  gear.experience = {5000.0, 0.0, 0.0, 0.0};
  const ov_ecs::Entity geared = sim.spawn(gear);
  const ov_ecs::Entity bare = sim.spawn(ov_sim::belongings::Knight{"Ada"});
  sim.resource_mut<ov_sim::ids::Ids>().map.emplace(2, geared);
  // Id 3 leads to an entity that exists but has no gear, unlike id 9, which is never put in the
  // map.
  sim.resource_mut<ov_sim::ids::Ids>().map.emplace(3, bare);
  const std::optional<std::string_view> title = member_title(sim, 2);
  ASSERT_TRUE(title.has_value());
  // The expected text is derived through the rules instead of being written out, so new thresholds
  // or title wording do not break the test.
  EXPECT_EQ(*title, ov_rules::progress::title_for(ov_rules::progress::skill_levels(
                                                      sim.resource<ov_sim::LevelCurve>().thresholds, gear.experience))
                        .text);
  EXPECT_FALSE(member_title(sim, 3).has_value());
  EXPECT_FALSE(member_title(sim, 9).has_value());
  EXPECT_EQ(knight_of(*sim.entity(bare))->name, "Ada");
  EXPECT_EQ(knight_of(*sim.entity(geared)), nullptr);
}

TEST(HorseOfTest, FindsTheHorseOfALiveEntityOnly) {
  ov_ecs::World sim;
  const ov_ecs::Entity horse = sim.spawn(ov_sim::riding::Horse{});
  const ov_ecs::Entity other = sim.spawn(ov_sim::belongings::Knight{});
  EXPECT_NE(horse_of(sim, horse), nullptr);
  EXPECT_EQ(horse_of(sim, other), nullptr);
  sim.despawn(horse);
  // The handle outlives its entity, and looking it up must give null and not the old horse.
  EXPECT_EQ(horse_of(sim, horse), nullptr);
}

TEST(PartyTest, FindsTheFirstMemberOfAnId) {
  Party party;
  // Two members share an id on purpose: the order of the list decides which one is found.
  party.members = {{.name = "Ada", .sim_id = 4}, {.name = "Second", .sim_id = 4}};
  ASSERT_NE(party.member(4), nullptr);
  EXPECT_EQ(party.member(4)->name, "Ada");
  EXPECT_EQ(party.member(5), nullptr);
}

// Builds a party whose pause state varies only in rule and cooldown; nobody holds a pause in it.
Party party_of(std::uint8_t rule, std::uint32_t cooldown, std::vector<PartyMember> members) {
  Party p;
  p.members = std::move(members);
  p.pause = PauseState{.holder = 0, .cooldown = cooldown, .rule = rule, .held = false, .extra = 0};
  return p;
}

// The rule is looked at before the cooldown: under rule 1 the guest with 5 s still running is told
// about the host, while the host with 4 s left is told the seconds. Rule 2 words its notice by
// whether others are in the party.
TEST(Party, PauseNoticesFollowTheRuleTheHostAndTheCooldown) {
  const PartyMember host{.name = "Ada", .sim_id = 1, .name_colour = {}, .is_host = 1};
  const PartyMember guest{.name = "Bo", .sim_id = 2};
  struct Case {
    const char* name;
    Party party;
    std::uint32_t own;
    // None when no notice is expected.
    std::optional<std::string> notice;
  };
  const Case cases[] = {
      {"no pause state", Party{}, 2, std::nullopt},
      {"rule 1, another host, cooldown running", party_of(1, 5, {host, guest}), 2, "only the host can pause."},
      {"rule 1, the host itself, cooldown", party_of(1, 4, {host, guest}), 1,
       "the host resumed it. You can pause it again in 4 s."},
      {"rule 1, the host without cooldown", party_of(1, 0, {host, guest}), 1, std::nullopt},
      {"rule 2 with others", party_of(2, 0, {host, guest}), 1, "nobody can pause in this game."},
      {"rule 2 alone", party_of(2, 0, {host}), 1, "there are no pauses in this game."},
      {"rule 0, cooldown 0", party_of(0, 0, {host, guest}), 2, std::nullopt},
      {"rule 0, cooldown 3", party_of(0, 3, {host, guest}), 2, "the host resumed it. You can pause it again in 3 s."},
  };
  for (const Case& c : cases) EXPECT_EQ(host_pause_notice(c.party, c.own), c.notice) << c.name;
}

TEST(Party, VoiceGainsChatLinesAndTheLogsLimitAndScroll) {
  Party p;
  p.voice = {{.id = 3, .gain = 0.5F, .muted = 0}, {.id = 4, .gain = 0.8F, .muted = 1}};
  // An id without an entry plays at full gain, and a muted one gives 0 whatever its stored gain,
  // here 0.8.
  EXPECT_EQ(voice_gain(p, 9), 1.0F);
  EXPECT_EQ(voice_gain(p, 3), 0.5F);
  EXPECT_EQ(voice_gain(p, 4), 0.0F);

  const ChatLine plain = chat_line(std::nullopt, "Ada", std::nullopt, "hello");
  EXPECT_EQ(plain.text, "Ada  hello");
  EXPECT_EQ(plain.tag_end, 0U);
  EXPECT_EQ(plain.name_end, 3U);
  EXPECT_EQ(plain.name_colour, kChatNameColour);
  EXPECT_EQ(plain.text_colour, kChatTextColour);
  const ChatLine tagged = chat_line("[Guard]", "Bo", 0xff112233, "hi");
  EXPECT_EQ(tagged.text, "[Guard] Bo  hi");
  // The ends are offsets into the text: "[Guard] " with its space takes 8 characters, and "Bo"
  // ends at 10.
  EXPECT_EQ(tagged.tag_end, 8U);
  EXPECT_EQ(tagged.name_end, 10U);
  EXPECT_EQ(tagged.name_colour, 0xff112233U);

  ChatLog log;
  // One line more than the log keeps: line "0" falls out at the front, so "A  1" is the oldest
  // left.
  for (int i = 0; i < 51; ++i) push_chat_line(log, chat_line(std::nullopt, "A", std::nullopt, std::to_string(i)));
  ASSERT_EQ(log.lines.size(), kChatLines);
  EXPECT_EQ(log.lines.front().text, "A  1");
  EXPECT_FALSE(log.scroll_to_end) << "not shown";

  log.shown = true;
  // The end is content minus view, 200 - 100 = 100, so an offset of 90 means the reader has
  // scrolled up and must not be pulled down by a new line.
  log.scroll = ChatScroll{.offset = 90.0, .content = 200.0, .view = 100.0};  // 10 above the end
  push_chat_line(log, plain);
  EXPECT_FALSE(log.scroll_to_end);
  log.scroll->offset = 99.0;  // within 1 of the end
  push_chat_line(log, plain);
  EXPECT_TRUE(log.scroll_to_end);
}

}  // namespace
}  // namespace ov_app::party
