#include "ov_app/screens/pause/panel.hpp"

#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/layout.hpp"
#include "ov_app/ui/palette.hpp"
#include "ov_net/code.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace ov_app::ui::screens::pause {
namespace {

using tree::Builder;
using tree::NodeKind;

constexpr std::uint32_t kMuted = 0xff88a8b8u;   // #B8A888

std::uint32_t enter_box(Builder& b, std::string_view name, const tree::UiStyle& style, Builder::Saved& saved) {
  const std::uint64_t k = tree::named_key(b.key, name);
  const std::uint32_t box = b.push(k, NodeKind::Box, style);
  saved = b.enter(box, k);
  return box;
}

tree::UiStyle centred_row() {
  tree::UiStyle s;
  s.direction = tree::Direction::Row;
  s.spacing = 8;
  s.cross = tree::Align::Center;
  return s;
}

void tip(Builder& b, std::string_view text) { b.last_node().tip = b.tree->append_text(text); }

void filler(Builder& b) {
  b.push(tree::tag_key(b.key, "space"), NodeKind::Space, tree::SpaceData{});
  b.last_node().width = tree::SizeRule::fill();
  b.last_node().height = tree::SizeRule::fixed(0);
}

void icon(Builder& b, std::uint8_t sprite, std::string_view tip_text) {
  b.push(tree::tag_key(b.key, "icon"), NodeKind::Icon, tree::IconData{ui::palette::kGold, sprite});
  b.last_node().width = tree::SizeRule::fixed(14);
  b.last_node().height = tree::SizeRule::fixed(14);
  tip(b, tip_text);
}

// The width the layout gives a style 2 button: its padding, the label at 15 and a little room.
float small_button_width(const Builder& b, std::string_view label) {
  return layout::text_width(b.tree->text_scale, b.tree->font, 15, label) + 30;
}

// A line of a player's entry: a row of nodes centred across (the controls' lines pushed to its end), whose nodes
// take their keys from the entry's key, as if they stood in the entry itself.
Builder::Saved enter_line(Builder& b, std::string_view name, std::uint64_t entry_key, bool to_the_end,
                          std::uint32_t& line) {
  tree::UiStyle style = centred_row();
  if (to_the_end) style.justify = tree::Justify::End;
  line = b.push(tree::named_key(entry_key, name), NodeKind::Box, style);
  b.last_node().width = tree::SizeRule::fill();
  return b.enter(line, entry_key);
}

// The width of `text` at `size` in the tree's font.
float label_width(const Builder& b, float size, std::string_view text) {
  return layout::text_width(b.tree->text_scale, b.tree->font, size, text);
}

// A row of the party panel, `lead`'s nodes at its start and `tail`'s at its end. Where the two do not fit
// the panel's width together (`fits` false) the tail takes a line of its own under the lead, at its end. The
// nodes take their keys from the row's key either way.
template <class Lead, class Tail>
void split_row(Builder& b, std::string_view name, bool fits, Lead lead, Tail tail) {
  tree::UiStyle style = centred_row();
  if (!fits) {
    style = tree::UiStyle{};
    style.spacing = 4;
    style.cross = tree::Align::Stretch;
  }
  Builder::Saved in_row{};
  const std::uint32_t row = enter_box(b, name, style, in_row);
  const std::uint64_t row_key = b.key;
  if (fits) {
    lead();
    filler(b);
    tail();
  } else {
    std::uint32_t line = tree::kNone;
    Builder::Saved in_line = enter_line(b, "lead", row_key, false, line);
    lead();
    b.leave(in_line, line);
    in_line = enter_line(b, "tail", row_key, true, line);
    tail();
    b.leave(in_line, line);
  }
  b.leave(in_row, row);
  b.tree->node(row).width = tree::SizeRule::fill();
}

// The narrowest volume slider kept beside the buttons: its value text takes about 40 of it.
constexpr float kNarrowestSlider = 120;
// The width a scroll box's bar takes from its content.
constexpr float kScrollBar = 12;

// One player's entry. The local player's own, a member whose knight the host has not placed yet (id 0), and
// those past the first 16, are one line: the icons, the name, the title and the state word. Any other player's
// controls (the volume, "Silence", "Mute" and the kick) take a line of their own under the name, at its end:
// beside the name they cannot fit the panel's width and would stick out past its edge. The slider is 170 wide
// where the line has room, narrower where it has not; on a panel too narrow for even a narrow one beside the
// buttons it takes a line of its own above them, and the buttons take as many lines under it as they need.
void player_row(Builder& b, PausePanel& panel, std::size_t i, std::uint64_t party_key, float room) {
  const PausePlayer& p = panel.players[i];
  const std::uint64_t row_key = tree::named_key(tree::index_key(party_key, i), "row");
  // The voice, chat and kick actions name their member by id, and 0 names nobody.
  const bool controls = !p.you && p.id != 0 && i < kControlSlots;
  tree::UiStyle entry = centred_row();
  if (controls) {
    entry = tree::UiStyle{};
    entry.spacing = 4;
    entry.cross = tree::Align::Stretch;
  }
  const std::uint32_t row = b.push(row_key, NodeKind::Box, entry);
  const Builder::Saved saved = b.enter(row, row_key);
  std::uint32_t line = tree::kNone;
  Builder::Saved in_line{};
  if (controls) in_line = enter_line(b, "who", row_key, false, line);
  if (p.host) icon(b, 31, "The host");
  if (p.speaking) icon(b, 38, "Speaking");
  kit::left_label(b, p.name, 16, 0);
  if (p.title) kit::left_label(b, *p.title, 14, 2);
  const char* state = p.you ? "(you)" : p.away ? "(away)" : p.paused ? "(paused)" : nullptr;
  if (state != nullptr) kit::left_label(b, state, 14, 2);
  if (!controls) {
    filler(b);
    b.leave(saved, row);
    b.tree->node(row).width = tree::SizeRule::fill();
    return;
  }
  b.leave(in_line, line);
  const std::string_view voice_text = p.silenced ? "Hear" : "Silence";
  const std::string_view mute_text = p.chat_hidden ? "Unmute" : "Mute";
  const char* kick_text = !panel.invite_code       ? nullptr
                          : panel.is_host          ? "Kick"
                          : panel.vote_out_allowed ? "Vote out"
                                                   : nullptr;
  const std::array<std::string_view, 3> labels = {voice_text, mute_text, kick_text != nullptr ? kick_text : ""};
  const std::size_t count = kick_text != nullptr ? 3 : 2;
  std::array<float, 3> widths{};
  float buttons = 0;
  for (std::size_t k = 0; k < count; ++k) {
    widths[k] = small_button_width(b, labels[k]);
    buttons += (k > 0 ? 8 : 0) + widths[k];
  }
  const float beside = room - buttons - 8;
  const bool own_line = beside < kNarrowestSlider;
  in_line = enter_line(b, own_line ? "slider line" : "controls", row_key, true, line);
  VolumeText& vt = panel.volume_texts[i];
  if (!(vt.shown == p.volume)) {
    vt.shown = p.volume;
    vt.text = fmt::format("{} %", static_cast<long>(std::lround(p.volume * 100.0)));
    ++panel.formats;
  }
  tree::SliderData sd;
  sd.value = p.volume;
  sd.min = 0;
  sd.max = 1.5f;
  sd.step = 0.05f;
  sd.value_text = b.tree->append_text(vt.text);
  const std::uint64_t volume_key = tree::named_key(b.key, "volume");
  b.push(volume_key, NodeKind::Slider, sd);
  b.last_node().width = tree::SizeRule::fixed(std::max(std::min(170.0f, own_line ? room : beside), 0.0f));
  b.last_node().height = tree::SizeRule::fixed(24);
  tip(b, "Their voice\xE2\x80\x99s volume (only for you)");
  // Under a slider of its own the buttons fill lines at the entry's end, a button going onto the next line
  // when it would not fit beside those before it: on the narrow panel of a small window the three do not fit
  // one line.
  std::size_t lines = 0;
  float used = 0;
  if (own_line) {
    b.leave(in_line, line);
    in_line = enter_line(b, "controls", row_key, true, line);
    ++lines;
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (own_line && used > 0 && used + 8 + widths[k] > room) {
      b.leave(in_line, line);
      in_line = enter_line(b, fmt::format("controls {}", lines++), row_key, true, line);
      used = 0;
    }
    used += (used > 0 ? 8 : 0) + widths[k];
    if (k == 0) {
      const std::uint64_t voice = b.button("voice", voice_text, 2);
      tip(b, p.silenced ? "Hear their voice again" : "Silence their voice (only for you)");
      panel.voice_keys[i] = VoiceKeys{volume_key, voice, p.id};
    } else if (k == 1) {
      const std::uint64_t mute = b.button("mute", mute_text, 2);
      tip(b, p.chat_hidden ? "Show their chat again" : "Hide their chat (only for you)");
      panel.mute_keys[i] = PlayerKey{mute, p.id};
    } else {
      panel.kick_keys[i] = PlayerKey{b.button("kick", kick_text, 2), p.id};
      tip(b, panel.is_host ? "Remove them from the game for 10 minutes" : "Ask the others to vote them out");
    }
  }
  b.leave(in_line, line);
  b.leave(saved, row);
  b.tree->node(row).width = tree::SizeRule::fill();
}

}  // namespace

void PausePanel::clear_keys() {
  copy = listed = end = yes = no = ShownKey{};
  for (auto& k : mute_keys) k.id = 0;
  for (auto& k : kick_keys) k.id = 0;
  for (auto& k : voice_keys) k.id = 0;
}

void players_panel(Builder& b, PausePanel& panel, float width, float most_height) {
  panel.volume_texts.resize(panel.players.size());
  tree::UiStyle party;
  party.pad_left = party.pad_right = 12;
  party.pad_top = party.pad_bottom = 8;
  party.spacing = 4;
  party.panel = 2;
  party.cross = tree::Align::Stretch;
  const bool scrolls = most_height > 0;
  const std::uint64_t party_key = tree::named_key(b.key, "party");
  const std::uint32_t box = b.push(party_key, scrolls ? NodeKind::Scroll : NodeKind::Box, party);
  if (scrolls) b.last_node().height = tree::SizeRule::fixed(most_height);
  const Builder::Saved in_party = b.enter(box, party_key);
  const float wrap = width - 24 - (scrolls ? kScrollBar : 0.0f);
  for (std::size_t i = 0; i < panel.players.size(); ++i) player_row(b, panel, i, party_key, wrap);
  if (!panel.status.empty()) b.para(panel.status, 14, kMuted, wrap);
  if (panel.invite_code) {
    if (panel.vote_question) {
      b.para(*panel.vote_question, 14, ui::palette::kGold, wrap);
      if (panel.may_vote) {
        Builder::Saved in_vote{};
        const std::uint32_t vote = enter_box(b, "vote", centred_row(), in_vote);
        panel.yes = ShownKey{true, b.button("yes", "Vote yes", 2)};
        panel.no = ShownKey{true, b.button("no", "Vote no", 2)};
        b.leave(in_vote, vote);
      }
    }
    const std::string invite_text = fmt::format("Invite with the code {}", ov_net::code::display(*panel.invite_code));
    const std::string_view copy_text = panel.link_copied ? "Link copied" : "Copy link";
    const float invite_width = label_width(b, 14, invite_text) + 8 + small_button_width(b, copy_text);
    split_row(
        b, "invite", invite_width <= wrap, [&] { kit::left_label(b, invite_text, 14, 1); },
        [&] {
          panel.copy = ShownKey{true, b.button("copy", copy_text, 2)};
          tip(b, "The invite link, to send to a friend");
        });
    if (panel.is_host) {
      const float toggle = std::max(std::max(label_width(b, 15, "Off"), label_width(b, 15, "On")) + 30, 67.5f);
      const float end =
          32 + std::max(label_width(b, 18, "End for all"), label_width(b, 18, "End it for everyone?")) + 6;
      const float host_width = toggle + 8 + label_width(b, 14, "Listed publicly") + 8 + end;
      split_row(
          b, "host", host_width <= wrap,
          [&] {
            const std::uint64_t listed = tree::named_key(b.key, "listed");
            b.push(listed, NodeKind::Toggle, tree::ToggleData{panel.listed_now, false});
            panel.listed = ShownKey{true, listed};
            kit::left_label(b, "Listed publicly", 14, 0);
          },
          [&] {
            panel.end = ShownKey{true, b.confirm_button("end", "End for all", "End it for everyone?", 0)};
          });
    }
  }
  b.leave(in_party, box);
  b.tree->node(box).width = tree::SizeRule::fixed(width);
}

PauseButtons buttons(Builder& b, bool world_paused, bool quit_offered, std::uint8_t input_mode) {
  PauseButtons out;
  if (world_paused) {
    out.resume_world_shown = true;
    out.resume_world = b.button("resume world", "Resume the world", 1);
    out.resume = b.button("resume", "Back to game", 0);
  } else {
    out.resume = b.button("resume", "Back to game", 1);
  }
  out.settings = b.button("settings", "Settings", 0);
  out.main_menu = b.button("main menu", "Main menu", 0);
  if (quit_offered) {
    out.quit_shown = true;
    out.quit = b.button("quit", "Quit", 0);
  }
  b.label(input_mode == 2 ? "Tap anywhere to go back" : "Click anywhere to go back", 14, 4);
  return out;
}

}  // namespace ov_app::ui::screens::pause
