/*
 * Builds the settings pages other than Display, and the small lookups that the pages share.
 * `build_page` picks the page by tab and adds the reset row where one fits; the page functions
 * then push rows in reading order, with `ctx` and `screen` collecting the keys that later events
 * are matched against. The Controls page is drawn from tables prepared beforehand by `help_tables`
 * and kept in the screen, while the other pages read the view afresh at each build. The lookups at
 * the end turn stored ids and values into option indexes or lists of available ids.
 */
#include "ov_app/screens/settings/pages.hpp"

#include "ov_app/screens/settings/value_text.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::ui::screens::settings {
namespace {

using kit::SettingsRow;
using play::input_map::Action;
using tree::Builder;

using value_text::format;
using value_text::percent;
using value_text::ratio;

// Indexed by the `PressMode` value cast to a number, so the order has to follow that enum.
constexpr std::array<std::string_view, 2> kHoldToggle = {"Hold", "Toggle"};

// ---- Controls tables ----

HelpRow keys_of(std::initializer_list<Action> actions, const KeyMap& map, std::string_view text) {
  // `row.press` is left at its default here and in `literal`, and `controls_page` draws such rows
  // as key caps; `pad` and `icon` set it themselves.
  HelpRow row;
  // The labels are copied into the row as text, so a table doesn't follow later rebinding: it has
  // to be made again when the key map changes.
  row.keys = first_key_labels(std::span<const Action>(actions.begin(), actions.size()), map);
  row.text = text;
  return row;
}
// For keys and gestures that no binding can change, such as Esc or the touch thumbs; the text is
// drawn on a key cap as it stands.
HelpRow literal(std::string_view key, std::string_view text) {
  HelpRow row;
  row.keys.emplace_back(key);
  row.text = text;
  return row;
}
// Each number becomes one button picture, in the order given, so the order should fit the wording
// of `text`.
HelpRow pad(std::initializer_list<std::uint8_t> buttons, std::string_view text) {
  HelpRow row;
  row.press = HelpRow::Press::Pad;
  row.pads.assign(buttons.begin(), buttons.end());
  row.text = text;
  return row;
}
HelpRow icon(std::uint8_t number, std::string_view text) {
  HelpRow row;
  row.press = HelpRow::Press::Icon;
  row.icon = number;
  row.text = text;
  return row;
}

// Rows for bindable actions look up their labels in `m`, the rest are literal. The quick message
// text is split into two string literals on purpose: a hex escape takes in every hex digit that
// follows, so an 8 straight after \x93 would become part of the escape. The same care is needed
// wherever a digit or a letter from a to f comes after one.
HelpTable keyboard_table(const KeyMap& m) {
  using A = Action;
  HelpTable t{"Keyboard and mouse", {}};
  t.rows = {
      keys_of({A::Forward, A::Left, A::Back, A::Right}, m, "Move"),
      literal("Mouse", "Look"),
      keys_of({A::Sprint}, m, "Sprint"),
      keys_of({A::Crouch}, m, "Crouch"),
      keys_of({A::Jump}, m, "Jump"),
      keys_of({A::Dodge}, m, "Dodge"),
      keys_of({A::Attack}, m, "Attack (press again to chain cuts)"),
      keys_of({A::Block}, m, "Block \xC2\xB7 raise it just before a hit to parry"),
      keys_of({A::Interact}, m, "Use: mount, open, talk \xC2\xB7 fallen: wake in a town"),
      keys_of({A::CallHorse}, m, "Call your horse"),
      keys_of({A::Weapon1, A::Weapon2, A::Weapon3}, m, "Sword, bow, the book\xE2\x80\x99s spells (to 8)"),
      keys_of({A::Sheathe}, m, "Draw or sheathe your weapon"),
      keys_of({A::UseItem, A::NextItem}, m, "Use the quick item \xC2\xB7 the next one"),
      keys_of({A::Inventory}, m, "Inventory"),
      keys_of({A::Map}, m, "World map"),
      keys_of({A::Sheet}, m, "Character: skills, attributes, title"),
      keys_of({A::Emote}, m, "Emotes: hold, point at one, let go"),
      keys_of({A::QuickChat}, m, "Quick messages: hold, 1\xE2\x80\x93" "8 picks one"),
      keys_of({A::Chat}, m, "Chat: Enter sends, Esc cancels"),
      keys_of({A::ThirdPerson}, m, "First or third person (the wheel: how far back)"),
      keys_of({A::Showcase}, m, "Showcase turn: the camera circles you"),
      keys_of({A::Mute}, m, "Mute"),
      keys_of({A::Pause}, m, "Pause: the world stands still"),
      literal("Esc", "Menu"),
      keys_of({A::Forward}, m, "On horseback: trot \xC2\xB7 let go to ease to a halt"),
      keys_of({A::Crouch, A::Forward}, m, "On horseback: walk"),
      keys_of({A::Sprint}, m, "On horseback: canter \xC2\xB7 twice and hold: gallop"),
      keys_of({A::Back}, m, "On horseback: pull up, then rein back"),
      keys_of({A::Left, A::Right}, m, "On horseback: turn"),
  };
  return t;
}

// Takes no key map, since the controller's layout is fixed.
HelpTable pad_table() {
  HelpTable t{"Controller", {}};
  t.rows = {
      pad({8}, "Move \xC2\xB7 click to sprint (on horseback: canter, twice: gallop)"),
      pad({9}, "Look \xC2\xB7 click to crouch"),
      pad({0}, "Jump"),
      pad({1}, "Dodge"),
      pad({7}, "Attack"),
      pad({6}, "Block \xC2\xB7 parry"),
      pad({3}, "Use: mount, open, talk \xC2\xB7 fallen: wake in a town"),
      pad({2}, "Draw or sheathe your weapon"),
      pad({10, 13}, "Sword \xC2\xB7 bow"),
      pad({11, 12}, "The next spell \xC2\xB7 the one before"),
      pad({16}, "Tap: inventory \xC2\xB7 hold: world map"),
      pad({16, 3}, "Call your horse"),
      pad({16, 5}, "First or third person"),
      pad({16, 4}, "Showcase turn"),
      pad({16, 14}, "Quick messages"),
      pad({4}, "Hold: emotes (the right stick to one, let go)"),
      pad({15}, "Menu"),
  };
  return t;
}

// Mixes gestures, written as text on a key cap, with the on-screen buttons, shown by their icon
// number.
HelpTable touch_table() {
  HelpTable t{"Touch", {}};
  t.rows = {
      literal("Left thumb", "Move \xC2\xB7 to the edge: sprint"),
      literal("Right thumb", "Drag to look"),
      icon(0, "Attack"),
      icon(8, "Block \xC2\xB7 parry"),
      icon(9, "Jump"),
      icon(10, "Dodge"),
      icon(19, "Crouch"),
      icon(23, "Use: mount, open, talk \xC2\xB7 fallen: wake in a town"),
      icon(17, "The next weapon or spell"),
      icon(18, "On horseback: canter \xC2\xB7 double tap: gallop"),
      icon(20, "Call your horse"),
      icon(21, "Tap: first or third person \xC2\xB7 hold: showcase turn"),
      icon(13, "Inventory"),
      icon(16, "Use the quick item \xC2\xB7 swipe for the next"),
      icon(14, "World map"),
      icon(15, "Character"),
      icon(22, "Emotes"),
      icon(12, "Chat and quick messages"),
      icon(11, "Menu"),
  };
  return t;
}

// Draws each table as a title followed by rows of two parts: a box of keys, buttons or an icon,
// and the text beside it. It takes no view or page context, as nothing on this page can be
// changed.
void controls_page(Builder& b, const SettingsScreen& screen) {
  for (std::size_t t = 0; t < screen.help_tables.size(); ++t) {
    const HelpTable& table = screen.help_tables[t];
    b.push(tree::tag_key(b.key, "space"), tree::NodeKind::Space, tree::SpaceData{});
    b.last_node().width = tree::SizeRule::fixed(0);
    // The first table gets a gap of 0 rather than no gap node, so every table pushes the same
    // sequence of nodes.
    b.last_node().height = tree::SizeRule::fixed(t == 0 ? 0 : 8);
    kit::left_label(b, table.title, 18, 1);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const HelpRow& row = table.rows[r];
      tree::UiStyle style;
      style.pad_top = 4;
      style.pad_bottom = 4;
      style.spacing = 12;
      style.direction = tree::Direction::Row;
      style.panel = 5;
      style.cross = tree::Align::Center;
      const std::uint64_t row_key = tree::index_key(b.key, r);
      const std::uint32_t box = b.push(row_key, tree::NodeKind::Box, style);
      // `enter` and `leave` must pair up, inner box before outer: what is pushed between them
      // becomes part of the box, and `outer` and `inner` hold what `leave` needs to go back.
      const Builder::Saved outer = b.enter(box, row_key);
      tree::UiStyle keys_style;
      keys_style.spacing = 4;
      keys_style.direction = tree::Direction::Row;
      const std::uint64_t keys_key = tree::named_key(b.key, "keys");
      const std::uint32_t keys = b.push(keys_key, tree::NodeKind::Box, keys_style);
      const Builder::Saved inner = b.enter(keys, keys_key);
      // Fills the keys box by kind. Keys and pad buttons can be several to a row, an icon is a
      // single one.
      switch (row.press) {
        case HelpRow::Press::Keys:
          for (const std::string& key : row.keys) {
            b.push(tree::tag_key(b.key, "key"), tree::NodeKind::KeyCap, tree::KeyCapData{b.tree->append_text(key)});
          }
          break;
        case HelpRow::Press::Pad:
          for (const std::uint8_t button : row.pads) {
            b.push(tree::tag_key(b.key, "pad"), tree::NodeKind::PadButton, tree::PadButtonData{button});
            b.last_node().width = tree::SizeRule::fixed(24);
            b.last_node().height = tree::SizeRule::fixed(24);
          }
          break;
        case HelpRow::Press::Icon:
          b.push(tree::tag_key(b.key, "icon"), tree::NodeKind::Icon, tree::IconData{0xffc0dce8u, row.icon});
          b.last_node().width = tree::SizeRule::fixed(24);
          b.last_node().height = tree::SizeRule::fixed(24);
          break;
      }
      b.leave(inner, keys);
      // The box is reached by its index because `last_node` has moved on to what was pushed inside
      // it. The fixed width makes the texts of all rows start at the same place, however many keys
      // come before them.
      b.tree->node(keys).width = tree::SizeRule::fixed(200);
      const tree::TextRange text = b.tree->append_text(row.text);
      b.push(tree::named_key(b.key, "label"), tree::NodeKind::Label, tree::LabelData{0, 0, text, 15});
      b.leave(outer, box);
      // Set through the index for the same reason: the label is the latest node by now.
      b.tree->node(box).width = tree::SizeRule::fill();
    }
  }
}

// ---- Sound ----

std::string_view device_name(const std::vector<std::pair<std::string, std::string>>& list,
                             const std::optional<std::string>& id) {
  // No id means that the system default was chosen. An id that isn't in the list gives the same
  // name, and `sound_page` adds a line to tell the two apart. A name found is a view into `list`,
  // so it is good only while the list stays unchanged.
  if (!id) return "System default";
  for (const auto& [entry_id, name] : list) {
    if (entry_id == *id) return name;
  }
  return "System default";
}

// Compares ids, not names, since two devices may have the same name.
bool listed(const std::vector<std::pair<std::string, std::string>>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == id; });
}

// The page changes shape with the chat mode and the microphone permission: with chat off, the
// threshold, the microphone test and its messages are all left out, while the devices stay.
void sound_page(Builder& b, kit::PageContext& ctx, const SettingsView& v, const SettingsScreen& screen) {
  struct Volume {
    SettingsRow row;
    std::string_view caption;
    float value;
  };
  const std::array<Volume, 5> volumes = {{{SettingsRow::Volume, "Volume", v.master},
                                          {SettingsRow::Effects, "Effects", v.effects},
                                          {SettingsRow::Ambience, "Ambience", v.ambience},
                                          {SettingsRow::Music, "Music", v.music},
                                          {SettingsRow::VoiceChat, "Voice chat", v.voice}}};
  // All five volumes share the range from 0 to 1 in steps of 0.05, shown as a percentage.
  for (const Volume& vol : volumes) {
    kit::slider_row(b, ctx, vol.row, vol.caption, vol.value, 0, 1, 0.05f, percent(ctx, vol.value));
  }
  kit::toggle_row(b, ctx, SettingsRow::Mute, "Mute", v.muted);
  kit::toggle_row(b, ctx, SettingsRow::Voices, "Knights\xE2\x80\x99 voices", v.play.knight_voices);
  kit::help_line(b, ctx, "Your knight\xE2\x80\x99s grunts and cries in a fight");
  // Read from the screen's labels, so the text names the key that is bound now.
  const std::string& mute_key = screen.key_labels[play::input_map::index(Action::Mute)].first;
  kit::left_label(b, format(ctx, "{} mutes and unmutes during play", mute_key), 14, 2);
  kit::section_heading(b, "Proximity chat");
  constexpr std::array<std::string_view, 3> kModes = {"Push to talk", "Open mic", "Off"};
  kit::choice_row(b, ctx, SettingsRow::ProximityChat, "Mode", kModes, v.proximity);
  const std::string& talk_key = screen.key_labels[play::input_map::index(Action::Talk)].first;
  // Held to 2, so that any larger value is treated as Off by the branches below.
  const std::uint8_t mode = std::min<std::uint8_t>(v.proximity, 2);
  // Push to talk is of no use without a key, so an empty label leads to a hint about where to bind
  // one instead of a sentence with a gap in it.
  if (mode == 0 && !talk_key.empty()) {
    kit::help_line(b, ctx, format(ctx, "Hold {} (the pad\xE2\x80\x99s RB) to talk to the players within 40 m", talk_key));
  } else if (mode == 0) {
    kit::help_line(b, ctx, "Push to talk has no key: bind one in the Input tab");
  } else if (mode == 1) {
    kit::help_line(b, ctx, "You are heard while you speak, by the players within 40 m");
  } else {
    kit::help_line(b, ctx, "You neither speak nor hear the other players");
  }
  if (mode != 2) {
    // The threshold decides when an open microphone is heard; with push to talk the key decides,
    // so the slider is shown for mode 1 alone.
    if (mode == 1) {
      kit::slider_row(b, ctx, SettingsRow::Threshold, "Speaking from", v.threshold, -70, -10, 1,
                      format(ctx, "{:.0f} dB", v.threshold));
    }
    // The same button starts and stops the test; its caption comes from the view, so it changes
    // once the view reports the test as running.
    kit::button_row(b, ctx, SettingsRow::TestMicrophone, "Microphone test",
                    v.mic_testing ? "Stop the test" : "Test microphone");
    if (v.mic_testing) {
      const kit::OpenRow open = kit::begin_row(b, "meter", "Level");
      // Without a measurement the level counts as -90 dB, which is below the bar's range and
      // leaves it empty.
      const float level = v.mic_level.value_or(-90.0f);
      // Spreads -70 to -10 dB over 0 to 1, the same range as the threshold slider, so the two can
      // be compared by eye: -40 dB gives 30 / 60 = 0.5. Levels outside the range are clamped to an
      // empty or a full bar.
      const float fraction = std::clamp((level + 70.0f) / 60.0f, 0.0f, 1.0f);
      // Gold means that the voice would be heard at this level. With push to talk there is no
      // threshold to reach, so the bar stays gold.
      const std::uint32_t colour = mode == 0 || level >= v.threshold ? tree::kAccentGold : 0xff88a8b8u;
      b.push(tree::tag_key(b.key, "bar"), tree::NodeKind::Bar, tree::BarData{fraction, colour});
      b.last_node().width = tree::SizeRule::fixed(b.root_size[0] > 520 ? 330 : 220);
      b.last_node().height = tree::SizeRule::fixed(10);
      kit::end_row(b, open);
      kit::help_line(b, ctx, "You hear yourself as the others would");
    }
    // The status messages come outside the meter's block, so a refused or missing microphone is
    // reported even when no test is running.
    switch (v.mic_status) {
      case 2:
        kit::left_label(b,
                        "The microphone was refused: allow it in the site\xE2\x80\x99s settings (the icon left of "
                        "the address) or the system\xE2\x80\x99s privacy settings",
                        13, 3);
        break;
      case 3: kit::left_label(b, "No microphone could be opened", 13, 3); break;
      case 4:
        kit::left_label(b, "This browser can\xE2\x80\x99t do voice (no WebCodecs audio): try another", 13, 3);
        break;
      default: break;
    }
  }
  kit::section_heading(b, "Devices");
  const AudioDevices& d = v.devices;
  // Without permission there is just a button to ask for it; the stepper comes once the devices
  // can be listed.
  if (!d.mic_allowed) {
    kit::button_row(b, ctx, SettingsRow::AllowMicrophone, "Microphone", "Allow microphone");
    // After a refusal the player has to change the browser's own setting first, so the text says
    // where to do that.
    if (d.permission == 2) {
      kit::left_label(b,
                      "The browser was refused the microphone: allow it in the site\xE2\x80\x99s settings (the icon "
                      "left of the address), then press again",
                      13, 3);
    } else {
      kit::help_line(b, ctx,
                     "The system default; the browser names its devices once it may use the microphone");
    }
  } else {
    kit::stepper_row(b, ctx, SettingsRow::Microphone, "Microphone", device_name(d.inputs, d.input));
    // The stepper shows "System default" for an unlisted id as well; this line tells the player
    // that their choice is kept but not connected.
    if (d.input && !listed(d.inputs, *d.input)) {
      kit::help_line(b, ctx, "The microphone chosen isn\xE2\x80\x99t connected: the system default is used");
    }
  }
  if (d.outputs_selectable) {
    // Before the microphone is allowed and with no output chosen, a row with one fixed option
    // takes the place of the stepper. An output chosen earlier still gets the stepper, so the
    // player can step away from it.
    if (!d.mic_allowed && !d.output) {
      constexpr std::array<std::string_view, 1> kDefault = {"System default"};
      kit::choice_row(b, ctx, SettingsRow::Output, "Output", kDefault, 0);
    } else {
      kit::stepper_row(b, ctx, SettingsRow::Output, "Output", device_name(d.outputs, d.output));
    }
    // Relies on the view's own flag, where the microphone row above looks through its list.
    if (d.output_missing) kit::help_line(b, ctx, "The output chosen isn\xE2\x80\x99t connected: the system default plays");
  }
}

// ---- Input ----

void binding_block(Builder& b, kit::PageContext& ctx, SettingsScreen& screen) {
  kit::section_heading(b, "Key bindings");
  kit::help_line(b, ctx, "Press a slot, then the key or mouse button for it: Esc cancels, Delete clears");
  // While a capture runs, one slot shows the prompt; the other slots keep their labels.
  const bool capturing = screen.capture_phase != kCaptureIdle;
  // Goes through every action, so both entries of each `slot_keys` row are written anew at each
  // build, and presses have to be matched against the keys of the latest one.
  for (std::size_t a = 0; a < kActionCount; ++a) {
    const kit::OpenRow open =
        kit::begin_row(b, play::input_map::action_name(static_cast<Action>(a)), action_caption(a));
    // A notice belongs to a single action and appears in that action's row, ahead of its two
    // slots.
    if (screen.notice && screen.notice_action == a) kit::left_label(b, *screen.notice, 14, 3);
    for (std::size_t s = 0; s < 2; ++s) {
      const std::string& text = s == 0 ? screen.key_labels[a].first : screen.key_labels[a].second;
      tree::ButtonData d;
      // Action and slot must both match, or the prompt would appear in two places. This test comes
      // first so that the prompt covers a label already in the slot.
      if (capturing && screen.capture_action == a && screen.capture_slot == s) {
        d.style = 2;
        d.text = b.tree->append_text("Press a key\xE2\x80\xA6");
      } else if (!text.empty()) {
        d.style = 2;
        d.text = b.tree->append_text(text);
      } else {
        // An empty slot is still a button, in another style, because pressing it is how a key gets
        // bound there.
        d.style = 3;
        d.text = b.tree->append_text("");
      }
      const std::uint64_t k = tree::named_key(b.key, s == 0 ? "first" : "second");
      b.push(k, tree::NodeKind::Button, d);
      // Labels differ in length and some are empty, so on touch each slot gets a fixed size that a
      // finger can hit.
      if (ctx.touch) {
        b.last_node().width = tree::SizeRule::fixed(124);
        b.last_node().height = tree::SizeRule::fixed(44);
      }
      screen.slot_keys[a][s] = k;
    }
    kit::end_row(b, open);
  }
  kit::help_line(b, ctx, "Esc (menu) and F3 are fixed; so is the controller\xE2\x80\x99s layout");
}

void input_page(Builder& b, kit::PageContext& ctx, const SettingsView& v, SettingsScreen& screen) {
  const play::settings::PlaySettings& p = v.play;
  // On a short screen the first heading is dropped to save a line; the headings further down stay,
  // as they separate the groups.
  if (!ctx.short_screen) kit::section_heading(b, "Mouse");
  // The stored value is shown as a ratio to 0.0022, the value that the Input tab's reset restores:
  // 0.0044 reads as 2, and the slider's ends come to about 0.23 and 2.7.
  kit::slider_row(b, ctx, SettingsRow::MouseSensitivity, "Mouse sensitivity", static_cast<float>(p.mouse_sensitivity),
                  0.0005f, 0.006f, 0.0001f, ratio(ctx, p.mouse_sensitivity / 0.0022));
  kit::toggle_row(b, ctx, SettingsRow::InvertY, "Invert mouse Y", p.invert_y);
  kit::section_heading(b, "Controller");
  kit::slider_row(b, ctx, SettingsRow::PadSensitivity, "Look sensitivity", static_cast<float>(p.pad_sensitivity), 0.3f,
                  3.0f, 0.05f, ratio(ctx, p.pad_sensitivity));
  kit::toggle_row(b, ctx, SettingsRow::PadInvertY, "Invert look Y", p.pad_invert_y);
  kit::slider_row(b, ctx, SettingsRow::DeadZone, "Stick dead zone", static_cast<float>(p.pad_deadzone), 0.05f, 0.35f,
                  0.01f, percent(ctx, p.pad_deadzone));
  kit::toggle_row(b, ctx, SettingsRow::Vibration, "Vibration", p.rumble);
  kit::section_heading(b, "Touch");
  kit::slider_row(b, ctx, SettingsRow::TouchSensitivity, "Touch look sensitivity",
                  static_cast<float>(p.touch_sensitivity), 0.3f, 3.0f, 0.05f, ratio(ctx, p.touch_sensitivity));
  constexpr std::array<std::string_view, 3> kSizes = {"Small", "Medium", "Large"};
  // The enum's number is used as the option index, so the names must be in the enum's order.
  kit::choice_row(b, ctx, SettingsRow::ButtonSize, "Button size", kSizes,
                  static_cast<std::uint64_t>(p.touch_button_size));
  // Comes last because it is by far the longest block, with one row for each action.
  binding_block(b, ctx, screen);
}

// ---- Accessibility and Gameplay ----

void access_page(Builder& b, kit::PageContext& ctx, const SettingsView& v) {
  const play::settings::PlaySettings& p = v.play;
  // These captions stand for the entries of `kHudSizes` and must match them in order and number,
  // since `hud_size_option` returns an index into that array.
  constexpr std::array<std::string_view, 6> kSizes = {"75 %", "90 %", "100 %", "115 %", "130 %", "150 %"};
  kit::choice_row(b, ctx, SettingsRow::HudSize, "Interface size", kSizes, hud_size_option(p.hud_scale));
  kit::help_line(b, ctx, "The HUD and every menu");
  kit::toggle_row(b, ctx, SettingsRow::ReduceFlashing, "Reduce flashing", p.reduce_flashing);
  kit::help_line(b, ctx, "Lightning dims the scene a little instead of flashing");
  kit::slider_row(b, ctx, SettingsRow::CameraShake, "Camera shake", static_cast<float>(p.camera_shake), 0, 1.5f, 0.05f,
                  percent(ctx, p.camera_shake));
  kit::toggle_row(b, ctx, SettingsRow::ViewBob, "View bob", p.view_bob);
  // The three mode rows share one pair of names, and the help line under the last of them speaks
  // for all three.
  kit::choice_row(b, ctx, SettingsRow::SprintMode, "Sprint", kHoldToggle, static_cast<std::uint64_t>(p.sprint_mode));
  kit::choice_row(b, ctx, SettingsRow::CrouchMode, "Crouch", kHoldToggle, static_cast<std::uint64_t>(p.crouch_mode));
  kit::choice_row(b, ctx, SettingsRow::BlockMode, "Block", kHoldToggle, static_cast<std::uint64_t>(p.block_mode));
  kit::help_line(b, ctx, "Toggle: press once to start, again to stop");
}

void gameplay_page(Builder& b, kit::PageContext& ctx, const SettingsView& v) {
  const play::settings::PlaySettings& p = v.play;
  kit::toggle_row(b, ctx, SettingsRow::ThirdPerson, "Third person view", p.third_person);
  kit::slider_row(b, ctx, SettingsRow::Distance, "Third person distance", static_cast<float>(p.camera_distance), 1.5f,
                  6.0f, 0.5f, format(ctx, "{:.1f} m", p.camera_distance));
  // The builder's flags apply to whatever is pushed while they are set, so they are saved here and
  // put back straight after the one row; otherwise the rest of the page would be disabled too.
  const std::uint8_t saved_flags = b.flags;
  // 2 means that no world is open to hold the rule. The row stays visible but can't be used, and
  // the help text below says why.
  if (v.health_regen == 2) b.flags = static_cast<std::uint8_t>(b.flags & ~tree::kEnabled);
  // Any value but 0 shows as on, so the disabled row with 2 appears switched on.
  kit::toggle_row(b, ctx, SettingsRow::HealthRegen, "Health regeneration", v.health_regen != 0);
  b.flags = saved_flags;
  constexpr std::array<std::string_view, 3> kRegen = {
      "This world: only food, potions and rest heal",
      "This world: health comes back slowly, a few seconds after the last hurt",
      "A world\xE2\x80\x99s own rule: open a world to change it"};
  kit::help_line(b, ctx, kRegen[std::min<std::uint8_t>(v.health_regen, 2)]);
  // 255 means that there is no pausing rule to show here, and the row is left out altogether
  // rather than disabled.
  if (v.pausing != 255) {
    constexpr std::array<std::string_view, 3> kPausing = {"Anyone", "Only the host", "No pauses"};
    kit::choice_row(b, ctx, SettingsRow::Pausing, "Pausing", kPausing, v.pausing);
    constexpr std::array<std::string_view, 3> kPausingHelp = {
        "You host: any player\xE2\x80\x99s pause stops the world for everyone (you can resume it)",
        "You host: only your pause stops the world; the others\xE2\x80\x99 Pause key doesn\xE2\x80\x99t",
        "You host: nobody\xE2\x80\x99s pause stops the world; it waits only if everyone loses the connection"};
    // The index is held to 2 so that an unexpected value can't read past the three texts.
    kit::help_line(b, ctx, kPausingHelp[std::min<std::uint8_t>(v.pausing, 2)]);
  }
  kit::toggle_row(b, ctx, SettingsRow::XpBars, "Skill progress bars", p.xp_bars);
}

}  // namespace

// Returns all three tables whatever the device; the device decides the order, with its own table
// first so that the player needn't scroll to it. The keyboard table is the one that depends on
// `map`.
std::vector<HelpTable> help_tables(const KeyMap& map, ov_platform::input::InputDevice device) {
  using ov_platform::input::InputDevice;
  std::vector<HelpTable> tables;
  tables.reserve(3);
  switch (device) {
    case InputDevice::Gamepad:
      tables.push_back(pad_table());
      tables.push_back(keyboard_table(map));
      tables.push_back(touch_table());
      break;
    case InputDevice::Touch:
      tables.push_back(touch_table());
      tables.push_back(keyboard_table(map));
      tables.push_back(pad_table());
      break;
    case InputDevice::KeyboardMouse:
      tables.push_back(keyboard_table(map));
      tables.push_back(pad_table());
      tables.push_back(touch_table());
      break;
  }
  return tables;
}

void build_page(Builder& b, kit::PageContext& ctx, const SettingsView& view, std::uint8_t tab,
                SettingsScreen& screen) {
  // Tabs above 5 open the last page, Gameplay, instead of casting to a value that no case handles.
  switch (static_cast<Tab>(std::min<std::uint8_t>(tab, 5))) {
    case Tab::Display: graphics_page(b, ctx, view, screen.detect_message); break;
    case Tab::Sound: sound_page(b, ctx, view, screen); break;
    case Tab::Input: input_page(b, ctx, view, screen); break;
    case Tab::Controls: controls_page(b, screen); break;
    case Tab::Accessibility: access_page(b, ctx, view); break;
    case Tab::Gameplay: gameplay_page(b, ctx, view); break;
  }
  // The reset row joins the page itself only on a short screen. It is held back while a key is
  // being captured, and on the Controls page, which has nothing to reset. `reset_key` is written
  // here in that case alone and otherwise keeps its value.
  if (ctx.short_screen && screen.capture_phase == kCaptureIdle && tab != static_cast<std::uint8_t>(Tab::Controls)) {
    screen.reset_key = kit::reset_row(b);
  }
}

// Differs from the plain notes, which use the same size, in the last argument: 3 here, 2 there.
void warning_line(Builder& b, std::string_view text) { kit::left_label(b, text, 14, 3); }

// Finds the option nearest to a stored scale, so a value between two sizes still marks one of
// them. With the sizes as captioned, 1.2 is 0.05 from 115 % and 0.1 from 130 %, which gives index
// 3.
std::size_t hud_size_option(double hud_scale) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kHudSizes.size(); ++i) {
    // The strict comparison keeps the earlier entry on a tie, and a NaN scale, for which each
    // comparison is false, ends up at index 0.
    if (std::abs(kHudSizes[i] - hud_scale) < std::abs(kHudSizes[best] - hud_scale)) best = i;
  }
  return best;
}

// Lists the ids in rising order without gaps, so the place in the list is the option index: with 0
// and 2 available the list is 0, 2, and option 1 means id 2.
IdList available_upscalers(const GraphicsState& g) {
  IdList list;
  for (std::uint8_t id = 0; id < 4; ++id) {
    if (g.upscaler_available[id]) list.ids[list.count++] = id;
  }
  return list;
}

// The same packing for frame generation, where up to nine modes can be listed.
IdList available_framegen(const GraphicsState& g) {
  IdList list;
  for (std::uint8_t mode = 0; mode < 9; ++mode) {
    if (g.framegen_available[mode]) list.ids[list.count++] = mode;
  }
  return list;
}

// Lowers modes 2 and 3 to what the screen can show. The limits 228 and 171 are 95 percent of the
// 240 and 180 Hz given for these modes, so a screen slightly under the round figure still
// qualifies. Mode 3 gives 3 at 240 Hz, 2 at 200 Hz and 1 at 144 Hz; an unknown rate gives 1.
std::uint8_t shown_framegen(std::uint8_t framegen, std::optional<float> refresh_hz) {
  if (framegen == 3) {
    if (!refresh_hz) return 1;
    return *refresh_hz >= 228 ? 3 : *refresh_hz >= 171 ? 2 : 1;
  }
  if (framegen == 2) return refresh_hz && *refresh_hz >= 171 ? 2 : 1;
  // Every other mode passes through as it is, including 1, which is also the lowest that 2 and 3
  // can fall to.
  return framegen;
}

// The modes are in the same order on both platforms, and a shorter count hides the last one in a
// browser; the id there is still in `ids`, so callers must stop at `count`.
IdList window_modes(bool native) {
  IdList list;
  list.ids = {0, 1, 2};
  list.count = native ? 3 : 2;
  return list;
}

}  // namespace ov_app::ui::screens::settings
