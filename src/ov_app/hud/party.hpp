// This file defines the party's rows on the HUD and the pause menu, and the texts about the shared world's
// pause: `roster` lists the other members with health and state, `paused_text` tells a player whom another
// member's pause holds what they can do, and `pause_line` says on the pause menu what the pause does to the
// world. Offline there is no party: the roster is empty and the texts stay empty or alone.
#pragma once

#include "ov_devices/input.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::hud::party {

// A party member as the HUD reads it, with what the simulation knows of its knight.
struct MemberView {
  std::string_view name;
  std::uint32_t id = 0;
  std::uint8_t flag_a = 0;  // the member's first flag
  bool absent = false;
  std::uint8_t flag_b = 0;  // the member's second flag
  bool host = false;
  std::optional<std::string_view> title{};  // none without the knight's gear
  std::optional<double> health{};           // current over maximum; none without the knight
  std::optional<double> revive{};           // a teammate's revive progress; none without the record
  std::optional<std::uint8_t> life_state{};  // of the knight's fight record
};

// One roster row; rows and their name buffers are reused from frame to frame.
struct RosterRow {
  std::string name;
  std::optional<std::string_view> title;
  std::uint32_t id = 0;
  float health = 1.0f;
  float revive = 0.0f;
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;
  std::uint8_t state = 0;  // 0 up, 1 down, 2 fallen, 3 absent
  bool leader = false;     // the game's host: a gold diamond before the name
  bool paused = false;     // the member has paused: "paused" after the name
  std::string activity;    // shown after the name of a member who is well and not paused; empty none
};

struct Roster {
  std::vector<RosterRow> rows;  // never shrunk
  std::size_t count = 0;        // rows in use this frame
};

// Rebuilds the roster from the members other than `player`.
void roster(Roster& roster, std::span<const MemberView> members, std::uint32_t player);

// The pause states of the party: 0 running, 1 paused, 2 not yet reported.
inline constexpr std::uint8_t kRunning = 0;
inline constexpr std::uint8_t kPaused = 1;
inline constexpr std::uint8_t kUnreported = 2;

struct PauseText {
  bool shown = false;
  std::uint8_t not_host = 2;  // 0 or 1; 2 when not shown
  bool touch = false;
  bool host_touch = false;
  std::string pauser;
  std::string key;
  std::string sentence;
};

// The text shown while another member's pause holds the world.
void paused_text(PauseText& text, std::span<const MemberView> members, std::uint8_t pause_state,
                 std::uint32_t pauser, std::uint32_t player, ov_platform::input::InputDevice device);

// The pause menu's line: empty while unreported; "Paused by {}: …" for another's pause; "The world waits for
// you." alone and paused, "The world is paused for everyone until you resume." with others; running, "The
// world goes on: {notice}" or "The world goes on behind this menu.".
std::string pause_line(std::span<const MemberView> members, std::uint8_t pause_state, std::uint32_t pauser,
                       std::uint32_t player, std::optional<std::string_view> host_notice);

}  // namespace ov_app::play::hud::party
