/*
 * Turns the party's member list and the pause state into what the screen shows: rows for the other
 * players and sentences about who holds the world still. The roster and the pause notice are
 * written into objects the caller keeps between frames, so storage and unchanged text are reused,
 * while the menu's pause line is built anew on each call.
 */
#include "ov_app/hud/party.hpp"

#include "ov_app/hud/fallen.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_app::play::hud::party {
namespace {

// The result borrows from the member list or a literal, so use it before the members change. An id
// that is not listed gives "Knight".
std::string_view name_of(std::span<const MemberView> members, std::uint32_t id) {
  const auto it = std::find_if(members.begin(), members.end(), [&](const MemberView& m) { return m.id == id; });
  return it != members.end() ? it->name : std::string_view("Knight");
}

// Absence is tested first and hides the life state: an absent member who is down gives 3, not 1.
std::uint8_t row_state(const MemberView& m) {
  if (m.absent) return 3;
  if (m.life_state == fallen::kDown) return 1;
  if (m.life_state == fallen::kFallen || m.life_state == fallen::kFallenAway) return 2;
  return 0;
}

}  // namespace

void roster(Roster& r, std::span<const MemberView> members, std::uint32_t player) {
  r.count = 0;
  for (const MemberView& m : members) {
    if (m.id == player) continue;
    // Rows are added but never removed, so entries from `count` onwards are leftovers of earlier
    // calls and must not be read.
    if (r.count == r.rows.size()) r.rows.emplace_back();
    RosterRow& row = r.rows[r.count++];
    row.name.assign(m.name);
    row.title = m.title;
    row.id = m.id;
    // Unreported health shows as full and an unreported revival as not begun; reported values are
    // held to 0..1, so 1.3 becomes 1.
    row.health = m.health ? static_cast<float>(std::clamp(*m.health, 0.0, 1.0)) : 1.0f;
    row.revive = m.revive ? static_cast<float>(std::clamp(*m.revive, 0.0, 1.0)) : 0.0f;
    row.flag_a = m.flag_a;
    row.flag_b = m.flag_b;
    row.state = row_state(m);
    row.leader = m.host;
    // A reused row may have belonged to another member. Whoever fills these two fields must do so
    // after this call, which clears them.
    row.paused = false;
    row.activity.clear();
  }
}

void paused_text(PauseText& t, std::span<const MemberView> members, std::uint8_t pause_state, std::uint32_t pauser,
                 std::uint32_t player, ov_platform::input::InputDevice device) {
  using ov_platform::input::InputDevice;
  if (pause_state == kRunning || pause_state == kUnreported || pauser == 0 || pauser == player) {
    t.shown = false;
    // 2 equals neither computed value (0 or 1), so the next notice shown rebuilds its sentence.
    t.not_host = 2;
    return;
  }
  const std::string_view name = name_of(members, pauser);
  if (t.pauser != name) t.pauser.assign(name);
  t.shown = true;
  const auto host = std::find_if(members.begin(), members.end(), [](const MemberView& m) { return m.host; });
  // With no host in the list, the player counts as not the host.
  const std::uint8_t not_host = host == members.end() || host->id != player ? 1 : 0;
  const std::string_view key = device == InputDevice::Gamepad ? "Start" : "Esc";
  const bool touch = device == InputDevice::Touch;
  // The sentence does not contain the pauser's name, so a new pauser alone needs no rebuild.
  if (not_host != t.not_host || touch != t.touch || key != t.key || t.sentence.empty()) {
    t.not_host = not_host;
    t.touch = touch;
    t.key.assign(key);
    if (not_host == 1) {
      t.sentence = "The world is held still until they resume. You can chat and look through your bag and map.";
    } else if (touch) {
      t.sentence = "The world is held still. You\u2019re the host: you can resume it for everyone.";
    } else {
      t.sentence = fmt::format(
          "The world is held still. You\u2019re the host: {}, then \u201cResume the world\u201d, resumes it for "
          "everyone.",
          key);
    }
  }
  t.host_touch = not_host == 0 && touch;
}

std::string pause_line(std::span<const MemberView> members, std::uint8_t pause_state, std::uint32_t pauser,
                       std::uint32_t player, std::optional<std::string_view> host_notice) {
  if (pause_state == kUnreported) return {};
  // While the world runs, a pauser id still held by the caller is ignored, so nobody is named.
  const std::uint32_t by = pause_state == kRunning ? 0 : pauser;
  if (by != 0 && by != player) {
    return fmt::format("Paused by {}: the world waits until they resume.", name_of(members, by));
  }
  if (pause_state == kPaused) {
    const bool others = std::any_of(members.begin(), members.end(), [&](const MemberView& m) { return m.id != player; });
    return others ? "The world is paused for everyone until you resume." : "The world waits for you.";
  }
  if (host_notice) return fmt::format("The world goes on: {}", *host_notice);
  return "The world goes on behind this menu.";
}

}  // namespace ov_app::play::hud::party
