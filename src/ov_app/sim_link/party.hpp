// This file defines `Party`, the play world's record of the online party that the HUD and the game step read,
// and the HUD's lookups of a party member's knight: its title (`member_title`), its name (`knight_of`), whether
// a sack's owner is that knight (`same_owner`) and a horse (`horse_of`).
//
// The online session fills `Party`; until a party exists it holds no members and the normal state. Around it:
// why the local player may not pause the shared world now (`host_pause_notice`), a speaker's voice gain
// (`voice_gain`), and the chat log's lines of other players (`chat_line`, `push_chat_line`).
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/riding.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::party {

// One member of the party.
struct PartyMember {
  std::string name;          // as the session reports it
  std::uint32_t sim_id = 0;  // the member's simulation id (the player id of the roster)
  std::optional<std::uint32_t> name_colour{};  // 0xAARRGGBB, filled by the online upkeep
  std::uint8_t is_host = 0;  // the roster entry's first flag
  std::uint8_t flag2 = 0;    // the roster entry's second and third flags
  std::uint8_t flag3 = 0;
  std::uint8_t extra = 0;    // 0 for a member from the roster
  bool reconnecting = false;  // the member's connection dropped and is being made again
  bool speaking = false;
  friend bool operator==(const PartyMember&, const PartyMember&) = default;
};

// The local player's voice setting for another player.
struct VoiceSetting {
  std::uint32_t id = 0;
  float gain = 1.0F;
  std::uint8_t muted = 0;
  friend bool operator==(const VoiceSetting&, const VoiceSetting&) = default;
};

// Pausing rules of a game's options.
inline constexpr std::uint8_t kAnyonePauses = 0;
inline constexpr std::uint8_t kHostPauses = 1;
inline constexpr std::uint8_t kNoPauses = 2;

// The shared world's pause as the party and the host see it.
struct PauseState {
  std::uint32_t holder = 0;    // who holds the world still; 0 nobody
  std::uint32_t cooldown = 0;  // whole seconds until the local player may pause again
  std::uint8_t rule = kAnyonePauses;
  bool held = false;
  std::uint16_t extra = 0;
  friend bool operator==(const PauseState&, const PauseState&) = default;
};

// The party's state byte.
enum class PartyState : std::uint8_t { Fallen = 1, Normal = 2 };  // Fallen: everyone of the party is down

// Resource of the play world: the party's members and state.
struct Party {
  std::vector<PartyMember> members;  // in the host's roster order
  std::vector<std::uint32_t> chat_hidden{};  // players whose chat the local player hides
  std::vector<VoiceSetting> voice{};
  std::optional<PauseState> pause{};  // none outside an online game
  std::uint32_t number = 0;
  std::optional<std::uint8_t> flag{};
  PartyState state = PartyState::Normal;

  // The first member with simulation id `id`, or null.
  const PartyMember* member(std::uint32_t id) const;
};

// The title the knight of simulation id `id` carries, from the four experience totals of its gear and the
// simulation's level curve: none without the entity, its gear or the curve. The text is static.
std::optional<std::string_view> member_title(const ov_ecs::World& sim, std::uint32_t id);

// The knight's name record of `entity`, or null.
const ov_sim::belongings::Knight* knight_of(const ov_ecs::EntityRef& entity);

// Whether a sack's `owner` is `knight`: both absent, or the same bytes (case counts); false when one is absent.
bool same_owner(const ov_sim::belongings::Knight* knight, const std::optional<std::string>& owner);

// The horse record of `entity` in `sim`, or null (also for an entity no longer alive).
const ov_sim::riding::Horse* horse_of(const ov_ecs::World& sim, ov_ecs::Entity entity);

// Empties the party as leaving an online game does, and sets its state back to normal.
void empty_party(Party& party);

// The tag shown before a chat sender's name: the name of the first trinket the knight of simulation id `id`
// wears (the first trinket place, then the second); none without the entity, its gear or a worn trinket.
std::optional<std::string> member_item(const ov_ecs::World& sim, std::uint32_t id);

// Why the local player (`own_id`) may not pause the shared world now; none when the pause goes ahead.
std::optional<std::string> host_pause_notice(const Party& party, std::uint32_t own_id);

// A speaker's volume: 1 without a setting, 0 when muted, else the setting's gain.
float voice_gain(const Party& party, std::uint32_t speaker);

// The colour of a name shown without a colour of its own, and of every chat text.
inline constexpr std::uint32_t kChatNameColour = 0xff60c0f0;
inline constexpr std::uint32_t kChatTextColour = 0xffcce6f2;
// The log keeps this many lines.
inline constexpr std::size_t kChatLines = 50;

struct ChatLine {
  std::string text;           // "[tag ]name  body"
  std::size_t tag_end = 0;    // where the tag and its space end (0 without a tag)
  std::size_t name_end = 0;   // where the name ends
  std::uint32_t name_colour = kChatNameColour;
  std::uint32_t text_colour = kChatTextColour;
  std::uint32_t counter = 0;
  bool operator==(const ChatLine&) const = default;
};

ChatLine chat_line(std::optional<std::string_view> tag, std::string_view name, std::optional<std::uint32_t> name_colour,
                   std::string_view body);

// Where the shown chat view stands: its scroll offset, content and view lengths; none before its first layout.
struct ChatScroll {
  double offset = 0.0;
  double content = 0.0;
  double view = 0.0;
};

// The chat log and whether its view follows the newest line.
struct ChatLog {
  std::deque<ChatLine> lines;  // oldest first, at most kChatLines
  bool shown = false;          // the chat panel is on screen
  std::optional<ChatScroll> scroll;
  bool scroll_to_end = false;  // asks the panel to show the newest line
};

// Appends `line`, dropping the oldest past kChatLines; a shown view at (or within 1 unit of) its end is asked
// to follow the new line, one the reader scrolled up stays.
void push_chat_line(ChatLog& chat, ChatLine line);

}  // namespace ov_app::party
