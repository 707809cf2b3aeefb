#include "ov_app/game/flow/controls.hpp"

#include "ov_app/game/flow/menu.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/hud_step.hpp"
#include "ov_app/hud/pause.hpp"
#include "ov_app/online/state.hpp"
#include "ov_app/play/camera.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/sound_files/step.hpp"
#include "ov_base/numeric.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/entity_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace ov_app::play::controls {
namespace {

using input_map::Action;
using input_map::bit;
using ov_platform::input::InputDevice;

// The camera distance one wheel notch moves, metres, and its range.
constexpr double kZoomStep = 0.5;
constexpr double kMinDistance = 1.5;
constexpr double kMaxDistance = 6.0;

bool movement_asked(const Controls& c) {
  const std::uint64_t h = c.actions.held;
  const bool keys = ((h & bit(Action::Forward)) != 0) != ((h & bit(Action::Back)) != 0) ||
                    ((h & bit(Action::Right)) != 0) != ((h & bit(Action::Left)) != 0);
  const auto moving = [](const std::array<double, 2>& v) { return v[0] != 0.0 || v[1] != 0.0; };
  return keys || moving(c.actions.movement) || moving(c.touch.movement);
}

void clear_touches(hud_layout::TouchState& touch) {
  touch.stick_active = false;
  touch.look_touches.clear();
  touch.button_touches.clear();
  touch.camera_held = false;
  touch.gait = 0;
  touch.movement = {0.0, 0.0};
}

// A player's line in the chat log: the name and text colours of a sender without a colour of their own.
constexpr std::uint32_t kNameColour = 0xff60c0f0;
constexpr std::uint32_t kTextColour = 0xffcce6f2;

const play::sim_host::SimHost* host_of(const GameState& game) {
  return game.play_world.get_resource<play::sim_host::SimHost>();
}

// The slot in the knight's hand and the slots the weapon choice steps through, as his components hold them:
// the sword (0), the bow (1) and, for each page of his book that teaches a spell, its place + 2, the keys the
// action bar numbers them by. Left as they were while the knight has no body in the simulation.
void read_slots(const GameState& game, Controls& c) {
  namespace items = ov_rules::items;
  const play::sim_host::SimHost* host = host_of(game);
  if (host == nullptr) return;
  const std::optional<ov_ecs::EntityRef> own = ov_sim::find_entity(host->sim.world, host->player);
  if (!own) return;
  if (const auto* combat = own->get<ov_sim::fighting::Combat>()) c.current_slot = combat->weapon;
  c.owned_slots.clear();
  const auto* gear = own->get<ov_sim::fighting::Gear>();
  if (gear == nullptr) return;
  c.owned_slots.push_back(0);
  c.owned_slots.push_back(1);
  for (std::size_t j = 0; j < gear->book_places.size() && j + 2 <= 255; ++j) {
    const items::ItemKind kind = gear->book_places[j];
    if (!items::is_item_kind(kind)) continue;
    const std::uint8_t spell = items::item_def(kind).spell;
    if (spell == items::kNoSpell || spell > 5) continue;
    c.owned_slots.push_back(static_cast<std::uint8_t>(j + 2));
  }
}

// The prompt the HUD shows this frame and its answer boxes, laid out as the HUD lays them out (the same view,
// interface size and touch layout), so that touches on the boxes, and on a touch device on the action bar, go
// to the interface.
void prompt_layout(GameState& game, Controls& c, float width, float height) {
  const std::optional<ov_sim::systems::law::view::LawView>& law = game.play.hud.status.law;
  c.prompt = prompt::law_prompt(law ? &*law : nullptr);
  c.prompt_boxes.clear();
  if (!c.prompt.shown) return;
  const bool touch = game::touch_layout_in_use(c.device, game.screens.map.open);
  if (law) {
    ov_render::overlay::QuadList measure;  // only measures the texts: nothing is drawn into it
    const hud::HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = measure, .pixel_scale = 1}, width, height};
    const hud::law::ChoiceLayout layout = hud::law::choice_layout(ctx, *law, touch, c.prompt_scratch);
    if (layout.present) {
      for (const auto& [x, y, w, h] : layout.buttons) c.prompt_boxes.push_back({x, y, w, h});
    }
  }
  c.touch.interface_rects.insert(c.touch.interface_rects.end(), c.prompt_boxes.begin(), c.prompt_boxes.end());
  if (c.device == InputDevice::Touch && c.prompt.bar_shown()) {
    c.touch.interface_rects.push_back(prompt::touch_bar_rect(width));
  }
}

// The online pause banner as the HUD lays it out and draws it, its state brought up to date from the text of
// another member's pause (kind 2 while none shows, or the showcase's message mode hides it). While it shows, its
// rectangle is the interface's: a touch that begins on it never moves the stick or the look.
hud::PauseBannerLayout banner_layout(GameState& game, Controls& c, float width, float height) {
  hud::HudState& hud = game.play.hud;
  hud::pause_from_text(hud.pause, hud.paused);
  ov_render::overlay::QuadList measure;  // only measures the texts: nothing is drawn into it
  const hud::HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = measure, .pixel_scale = 1}, width, height};
  hud::PauseBannerLayout layout = hud::pause_banner(ctx, hud.pause);
  if (game.play.camera.showcase.on) layout.kind = 2;
  if (layout.kind != 2) {
    c.touch.interface_rects.push_back({layout.panel_x, layout.panel_y, layout.panel_width, layout.panel_height});
  }
  return layout;
}

// The banner's resume: a tap the interface took, or a left press at the cursor, inside its button (interface
// units) asks the host to resume.
void banner_resume(GameState& game, const Controls& c, const ov_platform::input::InputFrame& input,
                   const hud::PauseBannerLayout& banner, double scale) {
  if (banner.kind != 1) return;
  std::optional<std::array<float, 2>> at = c.touch_presses.interface_press;
  if (!at && (input.buttons_pressed & ov_platform::input::kLeftButton) != 0 && input.pointer) {
    at = std::array{static_cast<float>((*input.pointer)[0] / scale), static_cast<float>((*input.pointer)[1] / scale)};
  }
  const hud_layout::Rect button{banner.button_x, banner.button_y, banner.button_width, banner.button_height};
  if (at && button.contains((*at)[0], (*at)[1])) send_resume(game);
}

// The phrase over the player's own knight, kind 1; nothing without the bubbles or a player.
void own_bubble(GameState& game, std::string_view text) {
  const play::sim_host::SimHost* host = host_of(game);
  auto* bubbles = game.play_world.get_resource_mut<bubbles::Bubbles>();
  if (host == nullptr || bubbles == nullptr) return;
  bubbles->push(bubbles::kPlayerSpeaker, host->player, text, false);
}

// A typed line the chat panel sent: to the session online; offline over the knight and into the log under
// the party entry's name and colour, or "You".
void send_text(GameState& game, std::string text) {
  if (game.online.state) {
    flow::send_online(game, ov_net::codec::client::Say{std::move(text)});
    return;
  }
  own_bubble(game, text);
  chat::ChatLine line;
  line.name = "You";
  line.name_colour = kNameColour;
  line.text_colour = kTextColour;
  const play::sim_host::SimHost* host = host_of(game);
  const auto* party = game.play_world.get_resource<party::Party>();
  if (host != nullptr && party != nullptr) {
    if (const party::PartyMember* member = party->member(host->player)) {
      line.name = member->name;
      line.name_colour = member->name_colour.value_or(kNameColour);
    }
  }
  line.text = std::move(text);
  chat::add_line(game.controls.chat, std::move(line));
}

// What a frame of the chat panel asks for the chat's placement and its typing.
ui::screens::chat::ChatOptions chat_options(const GameState& game, InputDevice device) {
  ui::screens::chat::ChatOptions options;
  options.method = static_cast<std::uint8_t>(device);
  const std::size_t rows = game.play.hud.roster.count;
  if (device == InputDevice::Touch && rows > 0) options.top = static_cast<float>(rows) * 33.8f + 12.0f;
  if (const play::sim_host::SimHost* host = host_of(game)) {
    if (const auto* world = host->sim.world.get_resource<ov_sim::WorldOptions>()) options.typing = world->chat;
  }
  return options;
}

// The chat panel's frame: with the frame's input while the chat was open and takes it, delivering what the
// player sent; else without input, so that its feed is still drawn.
void chat_panel_frame(GameState& game, Controls& c, const ov_platform::input::InputFrame* input,
                      const ControlsFrame& frame, const ui::screens::chat::ChatOptions& options, bool with_input) {
  const float p = frame.pixel_scale > 0.0f ? frame.pixel_scale : 1.0f;
  const std::array<float, 2> root = {frame.width / p, frame.height / p};
  if (!with_input || input == nullptr) {
    chat::run_chat_panel(c.chat, c.chat_panel, nullptr, root, options);
    return;
  }
  const ui::UiInput ui_input{*input, p, static_cast<float>(frame.dt)};
  ui::screens::chat::ChatResult result = chat::run_chat_panel(c.chat, c.chat_panel, &ui_input, root, options);
  const bool sent = result.text.has_value() || result.quick.has_value();
  if (result.text) send_text(game, std::move(*result.text));
  if (result.quick) send_quick_message(game, *result.quick);
  if (sent && !game.play.resume_pending) game.play.controls_pause_timer = 0.5;
}

// The camera presses: the view switch (which first ends a running showcase), then the showcase press, which
// ends one or starts one while the controls reach the knight and he is not falling dead; a touch that begins
// after the showcase's first 0.3 s ends it too.
void camera_switches(GameState& game, Controls& c, bool controls) {
  LiveSettings& live = game.live_settings;
  CameraState& camera = game.play.camera;
  if (c.presses.third_person || c.touch_presses.third_person) {
    if (camera.showcase.on) {
      end_showcase(camera, live.third_person);
    } else {
      live.third_person = !live.third_person;
      // The boom starts afresh from the knight's eye, out of a view it had left or into one it enters, but
      // for one an emote view holds out behind him: the switch takes it on from there.
      if (camera.emote_blend == 0.0) camera.boom = 0.0;
      c.settings_changed_in_play = true;
    }
  }
  if (c.presses.showcase || c.touch_presses.showcase) {
    if (camera.showcase.on) {
      end_showcase(camera, live.third_person);
    } else if (controls && camera.shake.death_fall < 0.0) {
      start_showcase(camera, live.third_person);
    }
  }
  if (c.touch_presses.began && camera.showcase.on && camera.showcase.time > 0.3) {
    end_showcase(camera, live.third_person);
  }
  for (std::int32_t n = c.presses.zoom_steps; n != 0; n -= n > 0 ? 1 : -1) {
    live.camera_distance =
        ov_base::clamp(live.camera_distance + (n > 0 ? kZoomStep : -kZoomStep), kMinDistance, kMaxDistance);
    c.settings_changed_in_play = true;
  }
}

}  // namespace

void set_audio(GameState& game, const AudioChange& change, double now) {
  static_cast<ov_audio::settings::Levels&>(game.sound.settings) = change.levels;
  game.sound.switches = change.switches;
  sound_files::share_levels(game.sound);
  game.controls.marks.audio = true;
  game.controls.marks.changed_at = now;
}

void press_mute(GameState& game) {
  bool& muted = game.sound.settings.muted;
  muted = !muted;
  sound_files::share_levels(game.sound);
  sound_files::write_settings(game.sound);
  if (!muted) {
    game.play.hud.feed.push("Sound on", 0);
  } else {
    game.play.hud.feed.push(fmt::format("Sound off ({} to turn it back on)",
                                        input_map::action_label(game.key_map, InputDevice::KeyboardMouse, Action::Mute)),
                            0);
  }
}

void controls_frame(GameState& game, const ov_platform::input::InputFrame* input, const ControlsFrame& frame) {
  Controls& c = game.controls;
  take_settings_reads(game);
  if (input != nullptr) c.device = input->last_device;
  const double scale = settings::ui_scale(frame.width, frame.height, game.settings.hud_scale);
  const auto width = static_cast<float>(frame.width / scale);
  const auto height = static_cast<float>(frame.height / scale);
  const bool chat_was_open = c.chat.open;
  const bool reach = frame.controls && !frame.held && !frame.interface_holds && !c.chat.open;

  read_slots(game, c);
  prompt_layout(game, c, width, height);
  const hud::PauseBannerLayout banner = banner_layout(game, c, width, height);
  c.resume_button.reset();
  if (banner.kind == 1) {
    const auto px = static_cast<float>(scale);
    c.resume_button = hud_layout::Rect{banner.button_x * px, banner.button_y * px, banner.button_width * px,
                                       banner.button_height * px};
  }
  ov_app::controls::action_input::FrameContext context;
  context.clock = game.play.play_clock;
  context.dt = frame.dt;
  context.controls = reach;
  context.numbered_choices = c.wheel.open() || c.prompt.takes_numbers();
  context.wheel_steers = c.wheel.steers();
  context.third_person = game.live_settings.third_person;
  context.showcase = game.play.camera.showcase.on;
  context.weapon_lock = c.weapon_lock;
  context.current_slot = c.current_slot;
  context.owned_slots = c.owned_slots;
  context.touch_talk = c.touch.talk;
  c.actions.riding = frame.riding;
  c.touch.riding = frame.riding;

  // Touches first, so that the touch stick and buttons join the keys' state.
  c.touch_presses = {};
  c.actions.yaw = game.play.look_yaw;
  c.actions.pitch = game.play.look_pitch;
  if (input != nullptr && frame.focus && !chat_was_open) {
    touch_input::touch_input(c.touch, c.actions, c.touch_presses, input->touches, scale, game.settings, context,
                             width, height);
    if (c.touch_presses.used) c.device = InputDevice::Touch;
  }
  if (input != nullptr) {
    ov_app::controls::action_input::action_input(c.actions, c.presses, *input, c.key_lookup.lookup(game.key_map), game.settings,
                               context);
  } else {
    c.presses = {};
  }
  if (!reach) touch_input::release_holds(c.touch);

  // The chat opens and closes before the wheel reads the presses.
  chat::ChatFrame chat_frame;
  chat_frame.dt = frame.dt;
  chat_frame.takes_input = input != nullptr && frame.controls;
  chat_frame.chat_press = c.presses.chat_pressed || c.touch_presses.chat;
  chat_frame.device = c.device;
  chat_frame.map = &game.key_map;
  chat_frame.other_screen = frame.other_screen;
  const ui::screens::chat::ChatOptions options = chat_options(game, c.device);
  chat_frame.typed_chat = options.typing;
  if (const auto* party = game.play_world.get_resource<party::Party>()) chat_frame.party = !party->members.empty();
  if (chat::chat_step(c.chat, chat_frame) == chat::ChatChange::Opened) {
    c.wheel.phase = ov_app::controls::wheel::Phase::Closed;
    c.actions.pressed = 0;
    c.actions.weapon.changed = false;
    clear_touches(c.touch);
  }
  chat_panel_frame(game, c, input, frame, options, chat_was_open && chat_frame.takes_input);
  if (!chat_was_open && chat_frame.takes_input) banner_resume(game, c, *input, banner, scale);

  ov_app::controls::wheel::WheelFrame wheel_frame;
  wheel_frame.closes = !reach || frame.dying || c.chat.open;
  wheel_frame.presses = &c.presses;
  wheel_frame.riding = frame.riding;
  wheel_frame.movement_asked = movement_asked(c);
  wheel_frame.touch_emote_tap = c.touch_presses.emote;
  wheel_frame.interface_tap = c.touch_presses.interface_press;
  wheel_frame.pad = input != nullptr && input->pad_state ? &*input->pad_state : nullptr;
  if (input != nullptr) wheel_frame.mouse_motion = input->mouse_motion;
  wheel_frame.scale = scale;
  wheel_frame.width = width;
  wheel_frame.height = height;
  wheel_frame.dt = frame.dt;
  const ov_app::controls::wheel::WheelOutcome picked = ov_app::controls::wheel::wheel_step(c.wheel, wheel_frame);
  if (picked.emote) c.requests.emote = picked.emote;
  if (picked.feed) game.play.hud.feed.push(*picked.feed, 0);
  if (picked.quick_message) send_quick_message(game, *picked.quick_message);

  if (reach && !frame.dying && input != nullptr) {
    prompt::PromptFrame prompt_frame;
    if (c.presses.numbered) prompt_frame.numbered = c.presses.choice;
    if (input->pad_state) {
      prompt_frame.pad_pressed = input->pad_state->pressed;
      prompt_frame.pad_held = input->pad_state->held;
    }
    prompt_frame.tap = c.touch_presses.interface_press;
    prompt_frame.touch = c.device == InputDevice::Touch;
    if (c.touch_presses.interface_press) {
      prompt_frame.press = c.touch_presses.interface_press;
    } else if (!prompt_frame.touch && (input->buttons_pressed & ov_platform::input::kLeftButton) != 0 &&
               input->pointer) {
      prompt_frame.press = std::array{static_cast<float>((*input->pointer)[0] / scale),
                                      static_cast<float>((*input->pointer)[1] / scale)};
    }
    prompt_frame.boxes = c.prompt_boxes;
    prompt_frame.width = width;
    for (const std::uint8_t key : input->keys_pressed) {
      prompt_frame.key_y = prompt_frame.key_y || key == ov_platform::input::keys::code(ov_platform::input::keys::Key::KeyY);
    }
    if (const auto code = prompt::prompt_choice(c.prompt, prompt_frame)) c.requests.hud_choice = *code;
  }

  // The interface's rectangles of this frame are spent: the HUD pieces add theirs again next frame.
  c.touch.interface_rects.clear();

  if (!frame.held) camera_switches(game, c, frame.controls);
  if (c.presses.mute && !frame.page_keys) press_mute(game);
  game.play.look_yaw = c.actions.yaw;
  game.play.look_pitch = c.actions.pitch;

  if (c.settings_changed_in_play) {
    c.settings_changed_in_play = false;
    play::settings::PlaySettings changed = game.settings;
    changed.third_person = game.live_settings.third_person;
    changed.camera_distance = game.live_settings.camera_distance;
    write_settings(game, changed);
  }
}

bool banner_offers_resume(const GameState& game) {
  const hud::party::PauseText& text = game.play.hud.paused;
  return text.shown && text.not_host == 0 && !game.play.camera.showcase.on;
}

void send_resume(GameState& game) { flow::send_online(game, ov_net::codec::client::ResumeWorld{}); }

void send_quick_message(GameState& game, std::uint8_t index) {
  if (index >= chat::kQuickMessages.size()) return;
  if (game.online.state) {
    ov_net::codec::client::Quick quick{.index = index, .position = std::nullopt};
    if (const play::sim_host::SimHost* host = host_of(game)) {
      if (const ov_sim::view::EntityView* own = ov_sim::view::find_view(host->current.entities, host->player)) {
        quick.position = ov_net::codec::F32Pair{static_cast<float>(own->pos[0]), static_cast<float>(own->pos[2])};
      }
    }
    flow::send_online(game, quick);
    return;
  }
  own_bubble(game, chat::kQuickMessages[index]);
  // In first person the knight's own bubble is not drawn: the feed repeats the phrase.
  if (auto line = chat::quick_message_feed(index, !game.live_settings.third_person)) {
    game.play.hud.feed.push(std::move(*line), 0);
  }
}

ov_sim::resources::PlayerInput take_tick_record(GameState& game, std::uint32_t player, bool controls) {
  if (!controls) return tick_input::neutral_record(player);
  Controls& c = game.controls;
  // In third person the knight looks where the crosshair points from his own eye, not along the camera's line.
  std::optional<tick_input::ViewAngles> view;
  if (const auto look = aimed_look(game.play.camera.aim, game.play.look_yaw, game.play.look_pitch)) {
    view = tick_input::ViewAngles{.yaw = (*look)[0], .pitch = (*look)[1]};
  }
  return tick_input::build_input_record(c.actions, c.touch, c.requests, player, view);
}

}  // namespace ov_app::play::controls
