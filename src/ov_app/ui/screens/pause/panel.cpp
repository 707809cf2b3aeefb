/*
 * Builds two parts of the pause screen into the tree: the party box with its player rows, vote and
 * invite, and the column of main buttons. State comes in through `PausePanel` or plain arguments,
 * nodes are pushed in display order, and the keys of the pushed controls go back out in the panel
 * or in `PauseButtons`. A key is written when its control is pushed and drawing does not reset it,
 * so `clear_keys` has to run before a rebuild, or the keys of controls that are no longer drawn
 * stay behind.
 */
#include "ov_app/ui/screens/pause/panel.hpp"

#include "ov_app/ui/kit.hpp"
#include "ov_net/code.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_app::ui::screens::pause {
namespace {

using tree::Builder;
using tree::NodeKind;

// Packed with alpha in the top byte and red in the lowest, so the colour bytes run backwards
// against the #RRGGBB form: F0 C0 60 is written 60 c0 f0.
constexpr std::uint32_t kGold = 0xff60c0f0u;    // #F0C060
constexpr std::uint32_t kMuted = 0xff88a8b8u;   // #B8A888

// Leaves the builder inside the new box. The caller must pair this with `leave`, passing `saved`
// and the returned index, or later nodes land in this box and hash under its key.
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

// Attaches to the node pushed or left last, so it must directly follow that call.
void tip(Builder& b, std::string_view text) { b.last_node().tip = b.tree->append_text(text); }

// Takes the free width of a row at zero height, which moves whatever is pushed after it to the
// right end.
void filler(Builder& b) {
  b.push(tree::tag_key(b.key, "space"), NodeKind::Space, tree::SpaceData{});
  b.last_node().width = tree::SizeRule::fill();
  b.last_node().height = tree::SizeRule::fixed(0);
}

void icon(Builder& b, std::uint8_t sprite, std::string_view tip_text) {
  b.push(tree::tag_key(b.key, "icon"), NodeKind::Icon, tree::IconData{kGold, sprite});
  b.last_node().width = tree::SizeRule::fixed(14);
  b.last_node().height = tree::SizeRule::fixed(14);
  tip(b, tip_text);
}

void player_row(Builder& b, PausePanel& panel, std::size_t i, std::uint64_t party_key) {
  const PausePlayer& p = panel.players[i];
  // The index goes into the row's key, so the names "volume", "voice", "mute" and "kick" hash
  // differently from row to row although they repeat.
  const std::uint64_t row_key = tree::named_key(tree::index_key(party_key, i), "row");
  const std::uint32_t row = b.push(row_key, NodeKind::Box, centred_row());
  const Builder::Saved saved = b.enter(row, row_key);
  if (p.host) icon(b, 31, "The host");
  if (p.speaking) icon(b, 38, "Speaking");
  kit::left_label(b, p.name, 16, 0);
  if (p.title) kit::left_label(b, *p.title, 14, 2);
  // The first match wins: the own row reads "(you)" even when the player is also away or paused.
  const char* state = p.you ? "(you)" : p.away ? "(away)" : p.paused ? "(paused)" : nullptr;
  if (state != nullptr) kit::left_label(b, state, 14, 2);
  filler(b);
  // The own row gets no controls. Rows from `kControlSlots` on get none either, which bounds the
  // index into the key arrays.
  if (!p.you && i < kControlSlots) {
    VolumeText& vt = panel.volume_texts[i];
    // The percent text is cached per row and formatted again when the volume differs from the one
    // last shown: 0.85 becomes "85 %", the slider's maximum of 1.5 becomes "150 %". If the players
    // change order, the cache sees just another changed volume.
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
    b.last_node().width = tree::SizeRule::fixed(170);
    b.last_node().height = tree::SizeRule::fixed(24);
    tip(b, "Their voice\xE2\x80\x99s volume (only for you)");
    const std::uint64_t voice = b.button("voice", p.silenced ? "Hear" : "Silence", 2);
    tip(b, p.silenced ? "Hear their voice again" : "Silence their voice (only for you)");
    // The player's id is stored beside the keys, so a key can be traced to its player without
    // relying on the row order.
    panel.voice_keys[i] = VoiceKeys{volume_key, voice, p.id};
    const std::uint64_t mute = b.button("mute", p.chat_hidden ? "Unmute" : "Mute", 2);
    tip(b, p.chat_hidden ? "Show their chat again" : "Hide their chat (only for you)");
    panel.mute_keys[i] = PlayerKey{mute, p.id};
    if (panel.invite_code) {
      // "Kick" and "Vote out" share the key name and the slot, so the key alone does not tell
      // which of the two was offered; `is_host` does.
      if (panel.is_host) {
        panel.kick_keys[i] = PlayerKey{b.button("kick", "Kick", 2), p.id};
        tip(b, "Remove them from the game for 10 minutes");
      } else if (panel.vote_out_allowed) {
        panel.kick_keys[i] = PlayerKey{b.button("kick", "Vote out", 2), p.id};
        tip(b, "Ask the others to vote them out");
      }
    }
  }
  b.leave(saved, row);
  b.tree->node(row).width = tree::SizeRule::fill();
}

}  // namespace

void PausePanel::clear_keys() {
  copy = listed = end = yes = no = ShownKey{};
  // In the per-row arrays the id alone is zeroed and the old key value stays, so a slot has to be
  // judged by its id.
  for (auto& k : mute_keys) k.id = 0;
  for (auto& k : kick_keys) k.id = 0;
  for (auto& k : voice_keys) k.id = 0;
}

void players_panel(Builder& b, PausePanel& panel, float width) {
  // Must come before the rows, which index this cache. Resizing keeps the texts already formatted
  // for the rows that remain.
  panel.volume_texts.resize(panel.players.size());
  tree::UiStyle party;
  party.pad_left = party.pad_right = 12;
  party.pad_top = party.pad_bottom = 8;
  party.spacing = 4;
  party.panel = 2;
  party.cross = tree::Align::Stretch;
  Builder::Saved in_party{};
  const std::uint32_t box = enter_box(b, "party", party, in_party);
  const std::uint64_t party_key = b.key;
  for (std::size_t i = 0; i < panel.players.size(); ++i) player_row(b, panel, i, party_key);
  // 24 is the box's left and right padding of 12 each: a panel 400 wide wraps its paragraphs at
  // 376.
  const float wrap = width - 24;
  if (!panel.status.empty()) b.para(panel.status, 14, kMuted, wrap);
  if (panel.invite_code) {
    if (panel.vote_question) {
      b.para(*panel.vote_question, 14, kGold, wrap);
      // Whoever may not vote still sees the question; `yes` and `no` then keep what `clear_keys`
      // left in them.
      if (panel.may_vote) {
        Builder::Saved in_vote{};
        const std::uint32_t vote = enter_box(b, "vote", centred_row(), in_vote);
        panel.yes = ShownKey{true, b.button("yes", "Vote yes", 2)};
        panel.no = ShownKey{true, b.button("no", "Vote no", 2)};
        b.leave(in_vote, vote);
      }
    }
    Builder::Saved in_invite{};
    const std::uint32_t invite = enter_box(b, "invite", centred_row(), in_invite);
    kit::left_label(b, fmt::format("Invite with the code {}", ov_net::code::display(*panel.invite_code)), 14, 1);
    filler(b);
    // The label changes after copying, but the key is hashed from "copy", so it stays the same
    // button to the tree.
    panel.copy = ShownKey{true, b.button("copy", panel.link_copied ? "Link copied" : "Copy link", 2)};
    tip(b, "The invite link, to send to a friend");
    b.leave(in_invite, invite);
    b.tree->node(invite).width = tree::SizeRule::fill();
    if (panel.is_host) {
      Builder::Saved in_host{};
      const std::uint32_t host = enter_box(b, "host", centred_row(), in_host);
      const std::uint64_t listed = tree::named_key(b.key, "listed");
      b.push(listed, NodeKind::Toggle, tree::ToggleData{panel.listed_now, false});
      panel.listed = ShownKey{true, listed};
      kit::left_label(b, "Listed publicly", 14, 0);
      filler(b);
      panel.end = ShownKey{true, b.confirm_button("end", "End for all", "End it for everyone?", 0)};
      b.leave(in_host, host);
      b.tree->node(host).width = tree::SizeRule::fill();
    }
  }
  b.leave(in_party, box);
  b.tree->node(box).width = tree::SizeRule::fixed(width);
}

PauseButtons buttons(Builder& b, bool world_paused, bool quit_offered, std::uint8_t input_mode) {
  PauseButtons out;
  // Style 1 goes to a single button: the one that resumes the world while it is paused, else "Back
  // to game". That button keeps the name "resume" in both branches, so its key does not depend on
  // the pause.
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
