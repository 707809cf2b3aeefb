// This file defines the pause screen's two building blocks: `players_panel`, the list of the game's players
// with each one's voice volume, silence, chat and kick controls, the status line, the running vote, the
// invite code and the host's "Listed publicly" switch and "End for all" button; and `buttons`, the column of
// the screen's buttons with the "anywhere to go back" hint. Both only push nodes and record the keys of the
// controls they pushed in `PausePanel` or `PauseButtons`; the front end turns the frame's events on those
// keys into menu actions.
//
// A volume's text is formatted only when that player's volume changed since it was last formatted.
#pragma once

#include "ov_app/ui/tree.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::pause {

// The players given their own controls; those listed after them show their names only.
inline constexpr std::size_t kControlSlots = 16;

struct PausePlayer {
  std::string name;
  std::optional<std::string_view> title;  // shown muted after the name
  std::uint32_t id = 0;                   // never 0
  float volume = 1.0f;                    // 0 to 1.5; this player's voice for the local player
  bool you = false, host = false, away = false, paused = false;
  bool chat_hidden = false, silenced = false, speaking = false;
};

// A control's key when it was pushed this frame.
struct ShownKey {
  bool shown = false;
  std::uint64_t key = 0;
};
struct PlayerKey {
  std::uint64_t key = 0;
  std::uint32_t id = 0;  // 0: the slot holds no control
};
struct VoiceKeys {
  std::uint64_t volume = 0;   // the slider
  std::uint64_t silence = 0;  // the "Silence"/"Hear" button
  std::uint32_t id = 0;
};
struct VolumeText {
  float shown = -1.0f;  // the volume `text` was formatted from
  std::string text;
};

struct PausePanel {
  ShownKey copy, listed, end, yes, no;
  std::vector<PausePlayer> players;
  std::string status;
  std::vector<VolumeText> volume_texts;
  std::optional<std::string> invite_code;   // six characters; none in a game that is not online
  std::optional<std::string> vote_question;  // none while no vote runs
  bool may_vote = false, is_host = false, listed_now = false, vote_out_allowed = false, link_copied = false;
  std::array<PlayerKey, kControlSlots> mute_keys{};
  std::array<PlayerKey, kControlSlots> kick_keys{};
  std::array<VoiceKeys, kControlSlots> voice_keys{};
  std::uint64_t formats = 0;  // volume texts formatted so far

  // Every flag and every slot id back to 0, as before each frame's build.
  void clear_keys();
};

struct PauseButtons {
  bool resume_world_shown = false;
  std::uint64_t resume_world = 0;
  std::uint64_t resume = 0;
  std::uint64_t settings = 0;
  std::uint64_t main_menu = 0;
  bool quit_shown = false;
  std::uint64_t quit = 0;
};

// Pushes the "party" panel under the builder's parent (see the file comment); `width` is the room it has.
// With `most_height` above 0 the panel is at most that tall and scrolls what does not fit (its rows leave room
// for the scroll bar).
void players_panel(tree::Builder& b, PausePanel& panel, float width, float most_height = 0);

// Pushes the buttons and the hint; `input_mode` 2 is touch.
PauseButtons buttons(tree::Builder& b, bool world_paused, bool quit_offered, std::uint8_t input_mode);

}  // namespace ov_app::ui::screens::pause
