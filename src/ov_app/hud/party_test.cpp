/*
 * Checks the party's three text builders on small hand-made member lists: the roster rows, the
 * pause menu's line and the sentence shown while another member holds the world. Each test passes
 * one shared id as the player's own and varies the pauser, the pause state or the device around
 * it. The roster and the pause text are reused between calls inside a test, so the checks also
 * cover what a second call does to the results of the first.
 */
#include "ov_app/hud/party.hpp"

#include <gtest/gtest.h>

namespace ov_app::play::hud::party {
namespace {

using ov_platform::input::InputDevice;
constexpr std::uint32_t kPartyMe = 1;

TEST(PartyRosterTest, RowsForTheOthersWithTheirStates) {
  std::vector<MemberView> members = {
      {.name = "Me", .id = kPartyMe},
      {.name = "Ada", .id = 2},                                         // not streamed in yet
      {.name = "Bo", .id = 3, .absent = true, .host = true},
      {.name = "Cy", .id = 4, .health = 0.25, .revive = 0.5, .life_state = 11},
  };
  Roster r;
  roster(r, members, kPartyMe);
  ASSERT_EQ(r.count, 3u);
  EXPECT_EQ(r.rows[0].name, "Ada");
  // No health was given for Ada, so her row reads as full rather than empty.
  EXPECT_EQ(r.rows[0].health, 1.0f);
  EXPECT_EQ(r.rows[0].state, 0u);
  EXPECT_EQ(r.rows[1].state, 3u);
  EXPECT_TRUE(r.rows[1].leader) << "the host leads";
  EXPECT_FALSE(r.rows[0].leader);
  // A life_state of 11 comes out as row state 1, down, and the revive progress is passed on beside
  // it.
  EXPECT_EQ(r.rows[2].state, 1u);
  EXPECT_EQ(r.rows[2].revive, 0.5f);
  roster(r, std::span(members).first(1), kPartyMe);  // alone: no rows, the old ones kept for reuse
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.rows.size(), 3u);
}

TEST(PartyPauseTest, ThePauseLine) {
  const std::vector<MemberView> alone = {{.name = "Me", .id = kPartyMe}};
  const std::vector<MemberView> two = {{.name = "Me", .id = kPartyMe}, {.name = "Ada", .id = 2}};
  EXPECT_EQ(pause_line(alone, kPaused, kPartyMe, kPartyMe, std::nullopt), "The world waits for you.");
  EXPECT_EQ(pause_line(two, kPaused, kPartyMe, kPartyMe, std::nullopt),
            "The world is paused for everyone until you resume.");
  EXPECT_EQ(pause_line(two, kPaused, 2, kPartyMe, std::nullopt), "Paused by Ada: the world waits until they resume.");
  // No member has id 9, so the name falls back to "Knight" and the sentence stays whole.
  EXPECT_EQ(pause_line(two, kPaused, 9, kPartyMe, std::nullopt), "Paused by Knight: the world waits until they resume.");
  // An unreported state gives an empty line even though the pauser's id is a known member.
  EXPECT_EQ(pause_line(two, kUnreported, 2, kPartyMe, std::nullopt), "");
  EXPECT_EQ(pause_line(two, kRunning, 2, kPartyMe, std::nullopt), "The world goes on behind this menu.");
  EXPECT_EQ(pause_line(two, kRunning, 0, kPartyMe, "Ada hosts"), "The world goes on: Ada hosts");
}

TEST(PartyPauseTest, TheHostsSentenceFollowsTheDevice) {
  const std::vector<MemberView> members = {{.name = "Me", .id = kPartyMe, .host = true}, {.name = "Ada", .id = 2}};
  PauseText t;
  paused_text(t, members, kPaused, kPartyMe, kPartyMe, InputDevice::KeyboardMouse);
  EXPECT_FALSE(t.shown);  // the player's own pause
  paused_text(t, members, kPaused, 2, kPartyMe, InputDevice::KeyboardMouse);
  ASSERT_TRUE(t.shown);
  EXPECT_EQ(t.pauser, "Ada");
  EXPECT_EQ(t.sentence,
            "The world is held still. You\u2019re the host: Esc, then \u201cResume the world\u201d, resumes it for everyone.");
  paused_text(t, members, kPaused, 2, kPartyMe, InputDevice::Gamepad);
  EXPECT_EQ(t.key, "Start");
  EXPECT_NE(t.sentence.find("host: Start,"), std::string::npos);
  // Here the player is Ada and so is the pauser: one's own pause shows nothing, whichever member
  // is the player.
  paused_text(t, members, kPaused, 2, 2, InputDevice::Touch);
  EXPECT_FALSE(t.shown);
  paused_text(t, members, kPaused, kPartyMe, 2, InputDevice::Touch);
  EXPECT_EQ(t.sentence, "The world is held still until they resume. You can chat and look through your bag and map.");
  // The device is Touch, but the player is not the host.
  EXPECT_FALSE(t.host_touch);
}

}  // namespace
}  // namespace ov_app::play::hud::party
