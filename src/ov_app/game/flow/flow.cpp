#include "ov_app/game/flow/flow.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/graphics_status.hpp"
#include "ov_app/game/hud_step.hpp"
#include "ov_app/game/loading.hpp"
#include "ov_app/game/sync_hud.hpp"
#include "ov_app/game/sync_portraits.hpp"
#include "ov_app/online/behind.hpp"
#include "ov_app/online/inputs.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/frame/pacing.hpp"
#include "ov_app/play/boat_seat.hpp"
#include "ov_app/game/flow/commands.hpp"
#include "ov_app/game/flow/controls.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/play/flow_crash.hpp"
#include "ov_app/game/flow/menu.hpp"
#include "ov_app/game/flow/screens.hpp"
#include "ov_app/controls/input_map.hpp"
#include "ov_app/controls/pad_bits.hpp"
#include "ov_app/game/flow/items_play.hpp"
#include "ov_app/game/flow/knight_place.hpp"
#include "ov_app/play/map_opening.hpp"
#include "ov_app/play/menus.hpp"
#include "ov_app/game/flow/notices_frame.hpp"
#include "ov_app/game/flow/panels_play.hpp"
#include "ov_app/game/flow/pause_party.hpp"
#include "ov_app/game/flow/probe.hpp"
#include "ov_app/play/saves.hpp"
#include "ov_app/play/saves_profile.hpp"
#include "ov_app/controls/settings.hpp"
#include "ov_app/game/flow/settings_changes.hpp"
#include "ov_app/game/flow/sheet_play.hpp"
#include "ov_app/hud/game_records.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/play/tick_input.hpp"
#include "ov_app/game/settings_files.hpp"
#include "ov_app/game/sound_frame.hpp"
#include "ov_app/screens/map/fog.hpp"
#include "ov_app/screens/map/interaction.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_base/log.hpp"
#include "ov_platform/clock.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/game.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/systems/items/use_target_view.hpp"
#include "ov_sim/tick.hpp"
#include "ov_sim/view/interpolate.hpp"
#include "ov_sim/view/use_target_shown.hpp"
#include "ov_world/play_state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ov_app::play::flow {
namespace {

using ov_platform::input::InputDevice;
using sim_host::SimHost;

// What the stages share within one frame.
struct Frame {
  GameState& game;
  PlayState& play;
  SimHost& host;
  const ov_platform::input::InputFrame* input;
  double dt;
  FrameOutcome outcome;
  bool suppressed = false;  // the game step's menu suppression: the loading screen shows
  bool focus = false;
  bool held = false;
  bool menu_holds = false;
  // A screen, a panel, the chat or the lack of play focus holds the input: the keys, pad and touches do not
  // reach the knight, whatever the controls flag says.
  bool interface_holds = false;
  bool portrait = false;  // the phone is held upright: the game and its menus wait behind the turn hint
  bool controls = false;
  bool panel_open = false;  // a talk, trade or board panel stood over the game as the frame began
  bool page_keys = false;   // a menu page ran with this frame's input: its keys were the page's
  InputDevice device = InputDevice::KeyboardMouse;
};

bool run_ended(const SimHost& host) {
  const ov_sim::run::Run* run = host.sim.world.get_resource<ov_sim::run::Run>();
  return run != nullptr && run->outcome.has_value();
}

// Whether Escape went down this frame with nothing over the game to close: the pointer was not captured (a
// captured pointer's Escape only frees it, and the shell keeps the key), so the key itself gives up the focus.
bool escape_in_play(const Frame& f) {
  if (f.input == nullptr || f.play.mode != AppMode::Play || !f.play.pages.empty()) return false;
  const PlayScreens& screens = f.game.screens;
  if (screens.map.open || screens.items.open || screens.sheet.open || f.game.controls.chat.open ||
      !f.play.hud.panels.stack.empty()) {
    return false;
  }
  const auto escape = ov_platform::input::keys::code(ov_platform::input::keys::Key::Escape);
  return std::ranges::find(f.input->keys_pressed, escape) != f.input->keys_pressed.end();
}

// How long the play view keeps the focus for a pointer it asked to capture again, when it comes back to play
// without a press (the pause banner gone): the shell's grab comes before the next frame.
constexpr double kRecaptureTime = 0.5;

// Whether the pointer is left free for the pause banner's "Resume the world" button: a player with keys and
// mouse, in play with no page over the game, while the banner shows the button. The held world takes no look
// and no blow, so nothing needs the captured pointer meanwhile; the button is clicked where the banner draws
// it, and Escape still brings up the pause page.
bool banner_frees_pointer(const Frame& f) {
  return f.input != nullptr && f.device == InputDevice::KeyboardMouse && !f.suppressed &&
         f.play.mode == AppMode::Play && f.play.pages.empty() && controls::banner_offers_resume(f.game);
}

// The play focus and the controls pause timer.
void play_focus(Frame& f) {
  const bool escape = escape_in_play(f);
  if (escape) {
    f.play.resume_pending = false;
    f.play.controls_pause_timer = 0.0;
  }
  const bool captured = f.input != nullptr && f.input->grabbed;
  if (captured) {
    f.play.controls_pause_timer = 0.0;
    if (f.device == InputDevice::Touch && f.play.last_controls) f.play.resume_pending = true;
  } else if (f.play.resume_pending) {
    f.play.controls_pause_timer = 0.0;
  } else {
    f.play.controls_pause_timer = std::max(f.play.controls_pause_timer - f.dt, 0.0);
  }
  // The free pointer of the banner keeps the focus; when the banner goes, the pointer is asked back and the
  // focus holds until it comes, as after a chat line. Escape gives it up for the pause page.
  const bool banner = !escape && banner_frees_pointer(f);
  if (f.play.banner_pointer && !banner && !escape && !captured && !controls::banner_offers_resume(f.game)) {
    f.play.controls_pause_timer = kRecaptureTime;
  }
  f.play.banner_pointer = banner;
  f.focus = f.input != nullptr && !f.suppressed && f.play.mode == AppMode::Play &&
            (captured || f.play.resume_pending || f.game.controls.chat.open || f.play.controls_pause_timer > 0.0 ||
             banner);
}

// The pause key: while playing, a press with no menu page or the pause page on top flips the local pause;
// online the session may refuse the pause, and the player reads why.
void pause_key(Frame& f) {
  if (f.play.mode != AppMode::Play || f.suppressed || f.input == nullptr) return;
  if (!f.play.pages.empty() && f.play.pages.back() != MenuPage::Pause) return;
  if (!ov_app::controls::action_input::went_down(*f.input, f.game.key_map, input_map::Action::Pause)) return;
  if (f.play.local_pause) {
    f.play.local_pause = false;
    return;
  }
  const auto* party = f.game.play_world.get_resource<party::Party>();
  if (!f.game.online.state || party == nullptr) {
    f.play.local_pause = true;
    return;
  }
  if (const std::optional<std::string> reason = party::host_pause_notice(*party, f.host.player)) {
    f.play.hud.feed.push(fmt::format("Can\u2019t pause: {}", *reason), 0);
  } else {
    f.play.local_pause = true;
  }
}

// Whether the online host holds the shared world still for a member's pause.
bool host_paused(const GameState& game) {
  const online::game::OnlineState* online = game.online.state.get();
  return online != nullptr && online->session.held == 1 && online->session.holder != 0;
}

// The hold flag: the local pause, or a member's pause the online host holds the world for; neither under
// another hold (not playing, or the loading screen), which also clears the local pause.
void hold(Frame& f) {
  if (f.play.mode != AppMode::Play || f.suppressed) {
    f.play.local_pause = false;
    f.held = false;
  } else {
    f.held = f.play.local_pause || host_paused(f.game);
  }
  f.play.held_world = f.held;
}

// Whether the input is held by what is over the game: the map, the items screen, the sheet, a panel or the
// chat, or the play view has not the focus.
void interface_holds(Frame& f) {
  const PlayScreens& screens = f.game.screens;
  f.interface_holds = screens.map.open || screens.items.open || screens.sheet.open || f.panel_open ||
                      f.game.controls.chat.open || !f.focus;
}

// The portrait state: a touch screen held taller than wide, timed while it lasts (the turn hint's clock). The
// menus, the controls and the offline world wait on it.
void portrait_state(Frame& f, float width, float height) {
  hud::HudState& hud = f.play.hud;
  hud::step_phone_hint(hud.phone_hint, hud.phone_clock, f.device == InputDevice::Touch, {width, height}, f.dt);
  f.portrait = hud.phone_hint;
}

// What the menus are told of the program: the crash report's offer and the update's state.
void menu_host(const GameState& game, menus::front_end::HostFlags& host) {
  using menus::front_end::CrashState;
  host.update_ready = game.update.ready;
  host.crash = CrashState::None;
  if (game.crash) {
    switch (game.crash->state) {
      case CrashSendState::NotSent: host.crash = CrashState::Consent; break;
      case CrashSendState::Sending: host.crash = CrashState::Sending; break;
      case CrashSendState::Sent: host.crash = CrashState::Sent; break;
      case CrashSendState::Failed: host.crash = CrashState::Failed; break;
    }
  }
}

// A game found by its code on the join screen.
void start_joined_game(GameState& game, const account::Api& api, const menus::front_end::JoinRequest& join) {
  start_online_game(game, api, join.knight_id, online::game::target::Code{join.code});
  ov_base::log(ov_base::LogLevel::Info, kLogTarget, "joining game {}", join.code);
}

// Whether a touch began this frame.
bool touch_began(const Frame& f) {
  if (f.input == nullptr) return false;
  return std::ranges::any_of(f.input->touches, [](const ov_platform::input::TouchReport& t) {
    return t.phase == ov_platform::input::TouchPhase::Started;
  });
}

// The flow's page stack follows the front end's screens.
void mirror_pages(Frame& f) {
  f.play.pages.clear();
  if (!f.game.menus) return;
  for (const menus::front_end::ScreenEntry& e : f.game.menus->front.stack) {
    f.play.pages.push_back(static_cast<MenuPage>(e.screen));
  }
}

// One frame of the front-end menus over the flow's page stack: the title and its pages in the menu mode, the
// pause or run end page in play. The stack follows the front end's screens afterwards; then the game they chose
// is joined on the game host ("Play" or "Continue" the play screen's world, "Join" a game found by its code,
// "Open game" a Waves game), or the action they ask for is carried out. A state without menus (a test's) starts
// a local game on the menus' second frame, and in play keeps its page without drawing it.
void show_menu(Frame& f, float width, float height) {
  if (f.play.mode == AppMode::Menu) {
    ++f.play.menu_frames;
    if (!f.game.menus) {
      if (f.play.menu_frames == 2) start_local_game(f.game);
      return;
    }
  }
  if (!f.game.menus) return;
  menus::Menus& m = *f.game.menus;
  menu_host(f.game, m.host);
  m.host.input_mode = static_cast<std::uint8_t>(f.device);
  m.front.pause_view.world_paused = f.play.local_pause;
  if (const auto* party = f.game.play_world.get_resource<party::Party>()) {
    pause_party::fill_pause_party(m.front.pause, f.game.online, *party, &f.host.sim.world);
  }
  if (m.front.join.base.empty()) m.front.join.base = online::game::servers_in_use(f.game.online).service;
  const ov_platform::input::InputFrame none;
  const float scale = game::hud_pixel_scale({width, height}, f.game.logical_size, f.game.settings.hud_scale);
  const ui::UiInput in{f.input != nullptr ? *f.input : none, scale, static_cast<float>(f.dt)};
  // The settings screen reads the records in use and hands back its changes, which are queued here.
  menus::front_end::SettingsContext settings;
  settings.device = f.device;
  ui::screens::settings::SettingsView view;
  ui::screens::settings::SettingsChanges changes;
  if (menus::top_screen(m) == menus::front_end::FrontScreen::Settings) {
    fill_settings_view(f.game, view);
    settings.view = &view;
    settings.changes = &changes;
  }
  // The front end's pictures of knights come from the play world's portrait cache, painted by the frame sync.
  ui::portrait::PortraitState& portraits = game::portrait_state(f.game.play_world);
  m.pages->portrait_cache = &portraits;
  if (!m.pages->portraits) {
    m.pages->portraits = [&portraits](const ov_rules::looks::Looks& looks) {
      ui::portrait::PortraitDesc desc;
      desc.appearance = looks;
      return ui::portrait::portrait_of(portraits, desc);
    };
  }
  menus::MenuFrame out = menus::menus_frame(m, in, {width / scale, height / scale}, ov_platform::now_ms(), settings);
  take_screen_changes(f.game, changes);
  ui::hand_text_input(m.tree, f.game.menu_text);
  mirror_pages(f);
  if (out.start) {
    const account::GameChoice& choice = m.pages->choice;
    ov_base::log(ov_base::LogLevel::Info, kLogTarget, "opening the world on the game host");
    start_online_game(f.game, m.account.api, choice.knight_id, world_target(choice));
    return;
  }
  if (out.join) {
    start_joined_game(f.game, m.account.api, *out.join);
    return;
  }
  if (out.waves) {
    ov_base::log(ov_base::LogLevel::Info, kLogTarget, "opening a Waves game");
    start_online_game(f.game, m.account.api, std::move(out.waves->knight_id), std::move(out.waves->target));
    return;
  }
  const menus::front_end::MenuAction& a = out.action;
  run_menu_action(f.game,
                  MenuAction{.tag = static_cast<std::uint8_t>(a.tag), .member = a.player, .percent = a.volume,
                             .byte = a.flag, .looks = a.looks},
                  f.outcome, touch_began(f));
}

// The pause menu's line and the host's offer to resume another's pause, prepared before the menu runs and
// handed to the pause page, which draws the line alone as well as under the party.
void pause_texts(Frame& f) {
  hud::HudState& hud = f.play.hud;
  if (const auto* party = f.game.play_world.get_resource<party::Party>()) {
    pause_party::fill_pause_line(hud, *party, f.game.online.state != nullptr, f.play.local_pause, f.host.player);
  }
  if (!f.game.menus) return;
  menus::Menus& m = *f.game.menus;
  if (m.front.pause.status != hud.pause_line) m.front.pause.status.assign(hud.pause_line);
  m.front.pause_view.other_paused = hud.other_paused;
}

// The in-game page: the run end once the run has ended, else the pause page while the player's controls do
// not drive the knight (the pointer was freed, or the pad's menu button asked). It is shown while nothing else
// covers the game; when nothing is wanted, or something covers the game, the menu closes.
void in_game_page(Frame& f, float width, float height) {
  const PlayScreens& screens = f.game.screens;
  std::optional<MenuPage> wanted;
  if (run_ended(f.host)) {
    wanted = MenuPage::RunEnd;
    if (f.game.menus) {
      const ov_sim::run::Run& run = f.host.sim.world.resource<ov_sim::run::Run>();
      show_run_end(f.game.menus->front.run, run_summary(run));
    }
  } else if (!f.controls) {
    wanted = MenuPage::Pause;
  }
  const bool shown = wanted && f.input != nullptr && !f.suppressed && f.play.hud.panels.stack.empty() &&
                     !screens.map.open && !screens.sheet.open && !screens.items.open && !f.portrait;
  if (!shown) {
    // Held upright, the page waits behind the turn hint and comes back as it was.
    if (!f.play.pages.empty() && !f.portrait) close_menu(f.game);
    return;
  }
  if (f.play.pages.empty()) open_menu_page(f.game, *wanted);
  f.page_keys = true;
  pause_texts(f);
  show_menu(f, width, height);
}

void screen_log(Frame& f) {
  const std::optional<MenuPage> top = f.play.pages.empty() ? std::nullopt : std::optional(f.play.pages.back());
  const std::pair<AppMode, std::optional<MenuPage>> now{f.play.mode, top};
  if (f.play.last_screen == now) return;
  f.play.last_screen = now;
  keep_crash_context(f.game.graphics.current);
  ov_base::log(ov_base::LogLevel::Info, kLogTarget, "{}", screen_line(now.first, now.second));
}

// The start-up read of the profile, taken over from the shell once, then polled until it has answered.
void profile_stage(Frame& f) {
  saves::Saves& saves = f.game.saves;
  StartReads& reads = f.game.reads;
  if (!saves.storage && reads.storage) {
    saves.storage = reads.storage;
    saves.read = std::exchange(reads.profile, std::nullopt);
    saves.places.read = std::exchange(reads.places, std::nullopt);
  }
  if (!f.play.profile_loaded) {
    if (saves.storage) saves::poll(saves);
    f.play.profile_loaded = !saves.read.has_value() && !saves.places.read.has_value();
  }
  f.game.loading.flags.profile_ready = f.play.profile_loaded;
}

// The crash report's answer, and `crash.txt` gone once the `Main` page has offered the report.
void crash_stage(Frame& f) {
  if (!f.game.crash) return;
  poll_crash_answer(*f.game.crash);
  const std::optional<MenuPage> top = f.play.pages.empty() ? std::nullopt : std::optional(f.play.pages.back());
  remove_offered_crash_file(*f.game.crash, f.play.mode, top);
}

void screens(Frame& f, float width, float height) {
  if (f.game.update_slot) update_step(f.game, f.game.update, *f.game.update_slot);
  // The controls flag first: the in-game page is wanted while it is clear. A screen over the game holds the
  // controls, and so does the phone held upright.
  f.controls = false;
  const PlayScreens& over = f.game.screens;
  if (f.play.mode == AppMode::Play && !run_ended(f.host) && !over.map.open && !over.items.open &&
      !over.sheet.open && !f.portrait) {
    const bool viewed = f.input != nullptr && !f.suppressed &&
                        ov_sim::game::person_view(f.host.sim.world, f.host.player).has_value();
    f.controls = f.focus || viewed;
  }
  if (f.suppressed) f.controls = false;
  if (f.play.mode == AppMode::Menu) {
    // The title's pages own the keys, the update's page too while it shows; held upright, they wait.
    f.page_keys = true;
    if (!f.game.update.busy && !f.portrait) show_menu(f, width, height);
  } else if (f.play.mode == AppMode::Play) {
    in_game_page(f, width, height);
  }
  f.play.menu_shown = !f.play.pages.empty();
  crash_stage(f);
  screen_log(f);
  f.play.last_controls = f.controls;
  f.menu_holds = f.play.mode != AppMode::Play || run_ended(f.host) || f.portrait || f.suppressed;
}

// The pad's menu button (and the touch pause button) open and close the in-game menu: with the controls on
// they give them up, with the controls off they take them back until the pad or touch is used.
void menu_presses(Frame& f) {
  if (f.play.mode != AppMode::Play || f.suppressed || f.game.screens.map.open || f.portrait) return;
  const bool captured = f.input != nullptr && f.input->grabbed;
  if (f.game.controls.presses.pad_menu) {
    if (f.controls) {
      f.play.resume_pending = false;
      f.controls = captured;
    } else {
      f.play.resume_pending = true;
      f.controls = true;
    }
  }
  if (f.game.controls.touch_presses.pause) {
    f.play.resume_pending = false;
    f.controls = captured;
  }
  f.play.last_controls = f.controls;
}

// The settings files, held back while the settings page's pointer holds a control.
void save_settings(Frame& f) {
  const bool on_settings = !f.play.pages.empty() && f.play.pages.back() == MenuPage::Settings;
  const bool pressed = on_settings && f.game.menus && f.game.menus->tree.press.has_value();
  const bool released = f.input != nullptr && ((f.input->buttons_released & 1u) != 0 ||
                                               std::ranges::any_of(f.input->touches, [](const auto& t) {
                                                 return t.phase == ov_platform::input::TouchPhase::Ended;
                                               }));
  settings_files(f.game, f.outcome, on_settings, pressed, released);
}

// The presentation fields from the player's view, and whether the player has one.
void present_views(Frame& f) {
  PlayState& p = f.play;
  const auto& views = f.host.views;
  const auto player = std::find_if(views.begin(), views.end(),
                                   [&](const ov_sim::view::EntityView& v) { return v.id == f.host.player; });
  riding_from_views(p, f.game.controls.touch, views, f.host.player);
  p.player_absent =
      player == views.end() || player->state == ov_sim::fighting::code(ov_sim::fighting::ActState::Strike);
  if (player != views.end()) p.shown_view = *player;
  p.frame_events.insert(p.frame_events.begin(), f.host.events.begin(), f.host.events.end());
}

// Keys, pad, touch, chat, wheel and prompt: the action state the ticks take their records from.
void player_controls(Frame& f, float width, float height) {
  controls::ControlsFrame frame;
  frame.dt = f.dt;
  // The open map takes the keys, and so does a panel: Enter buys or takes a letter there and a digit picks a
  // reply, none of them also the chat's, the knight's or the weapon choice's.
  frame.controls = f.controls && !f.game.screens.map.open && !f.panel_open;
  frame.interface_holds = f.interface_holds;
  frame.focus = f.focus;
  frame.held = f.held;
  frame.riding = f.play.riding;
  frame.width = width;
  frame.height = height;
  frame.pixel_scale = game::hud_pixel_scale({width, height}, f.game.logical_size, f.game.settings.hud_scale);
  frame.other_screen = f.game.screens.map.open || f.game.screens.items.open || f.game.screens.sheet.open;
  frame.page_keys = f.page_keys;
  controls::controls_frame(f.game, f.input, frame);
}

// A panel over the game holds the controls for the rest of the frame: the ticks take the neutral record and
// the pad's menu button, read above, is the only press that went past it.
void panel_hold(Frame& f) {
  if (f.panel_open) f.controls = false;
}

// The use key pressed for a panel that was open as the frame began: it closes a talk or the board. (A press
// made before a panel opened went to the tick that opened it.)
bool panel_use_press(const Frame& f) {
  if (!f.panel_open || f.input == nullptr) return false;
  // Only a key: a click on the panel is the panel's own, and with the use action on a mouse button it would
  // also take the panel's choice at the pointer.
  for (const input_map::KeyBinding& b : f.game.key_map[input_map::Action::Interact]) {
    if (b.kind == 0 && std::ranges::find(f.input->keys_pressed, b.code) != f.input->keys_pressed.end()) return true;
  }
  const auto& pad = f.input->pad_state;
  return pad && (pad->pressed & ov_app::controls::pad_bits::kY) != 0 &&
         (pad->held & ov_app::controls::pad_bits::kView) == 0;
}

// A screen or a panel closed by its own controls, after this frame's pointer step: the game takes the controls
// back at once, or the free pointer would read as the controls given up and open the pause page.
void take_controls_back(Frame& f) {
  if (f.device == InputDevice::KeyboardMouse) {
    f.play.pointer_captured = true;
    f.play.last_capture_sent = 1;
    f.outcome.capture = 1;
  } else {
    f.play.resume_pending = true;
  }
}

// The map's pictures: asked for once a game world outside the menus exists, then moved along every frame.
// While the map is open it runs its frame, asks for the tiles and fog picture its view wants, and its result
// reaches the simulation: a travel request rides on the next tick's input, a dropped posting is given up at once.
void map_pictures(Frame& f, float width, float height) {
  namespace sm = ui::screens::map;
  PlayScreens& screens = f.game.screens;
  const auto* menus_only = f.game.play_world.get_resource<ov_world::MenusOnly>();
  if (!screens.map_started && f.game.ui_pictures && (menus_only == nullptr || !menus_only->value)) {
    screens.map_started = true;
    sm::tiles::start_pictures(screens.map_pictures, screens.map.tiles, f.game.ui_pictures->reader.root());
  }
  sm::tiles::pictures_frame(screens.map_pictures, screens.map.tiles);
  if (!screens.map.open) return;
  if (f.play.mode != AppMode::Play) {
    screens.map.open = false;
    return;
  }
  const double scale = std::max(settings::ui_scale(width, height, f.game.settings.hud_scale), 0.25);
  const auto& keys = f.game.key_map[input_map::Action::Map];
  const auto key_code = [](const input_map::KeyBinding& b) -> std::uint8_t { return b.kind == 0 ? b.code : 255; };
  sm::MapFrame frame;
  frame.input = f.input;
  frame.map_key_label = input_map::action_label(f.game.key_map, InputDevice::KeyboardMouse, input_map::Action::Map);
  frame.screen_size = {static_cast<float>(width / scale), static_cast<float>(height / scale)};
  frame.ui_scale = static_cast<float>(scale);
  frame.dt = static_cast<float>(f.dt);
  frame.dead_zone = static_cast<float>(f.game.settings.pad_deadzone);
  frame.map_keys = {key_code(keys[0]), key_code(keys[1])};
  const std::string key_label = std::string(frame.map_key_label);
  frame.map_key_label = key_label;
  const sm::MapResult result = sm::map_screen(screens.map, frame);
  if (screens.map_pictures.reader) {
    sm::tiles::request_tiles(screens.map.tiles, screens.map.centre[0], screens.map.centre[1],
                             [&](std::string_view path) { return screens.map_pictures.reader->request(path); });
  } else {
    screens.map.tiles.wanted.clear();
  }
  if (!screens.map_fog_lane) {
    screens.map_fog_lane = std::make_shared<sm::fog::FogLane>(sm::fog::kFogLane, &sm::fog::encode_fog_job,
                                                              &sm::fog::decode_fog_picture);
  }
  sm::fog::collect_fog(screens.map.fog, *screens.map_fog_lane);
  sm::fog::request_fog(screens.map.fog, *screens.map_fog_lane, ov_platform::jobs::spawn);
  if (result.travel) {
    // The travel rides on the next tick's record, which only the controls fill.
    f.game.controls.requests.map_request = *result.travel;
    f.controls = true;
  }
  if (result.drop) {
    ov_sim::resources::PlayerInput record = tick_input::neutral_record(f.host.player);
    record.command = ov_sim::systems::postings::action::kGiveUp;
    record.p4 = *result.drop;
    issue_command(f.game, record, f.play.frame_events);
  }
  if (result.close) f.game.controls.actions.held = 0;
}

// The quick item's keys and the touch item button (a tap uses, a swipe cycles) use and cycle the quick item at
// once, as the items screen's choices do, so that they work in a paused game too; both in one frame use first.
void item_commands(Frame& f) {
  if (f.play.mode != AppMode::Play || !f.controls) return;
  const ov_app::controls::action_input::ScreenPresses& keys = f.game.controls.presses;
  const touch_input::TouchPresses& touch = f.game.controls.touch_presses;
  using ov_sim::systems::items::Command;
  for (const auto& [wanted, command] : {std::pair{keys.use_item || touch.use_item, Command::UseQuick},
                                        std::pair{keys.next_item || touch.next_item, Command::NextQuick}}) {
    if (!wanted) continue;
    ov_sim::resources::PlayerInput record = tick_input::neutral_record(f.host.player);
    record.command = static_cast<std::uint8_t>(command);
    issue_command(f.game, record, f.play.frame_events);
  }
}

// The map, the items screen and the sheet opened (or closed) by their keys. The map opens over the running
// simulation; once open it closes itself.
void screen_openings(Frame& f) {
  if (f.play.mode != AppMode::Play) return;
  const ov_app::controls::action_input::ScreenPresses& presses = f.game.controls.presses;
  const auto& hud = f.play.hud;
  const OpeningGate gate{.map = presses.map,
                         .inventory = presses.inventory,
                         .sheet = presses.sheet,
                         .blocked = !hud.panels.stack.empty() || hud.fallen.mode != hud::fallen::kHidden ||
                                    hud.caption.fade > 0.0,
                         .controls = f.controls};
  PlayScreens& screens = f.game.screens;
  if (screens.map.open) return;
  const bool was_open = screens.items.open || screens.sheet.open;
  const auto label = [&](input_map::Action action) {
    return input_map::action_label(f.game.key_map, InputDevice::KeyboardMouse, action);
  };
  if (was_open) {
    // An open screen holds the controls, so its key reaches the frame only among the actions pressed.
    const auto pressed = [&](input_map::Action action) { return (presses.actions & input_map::bit(action)) != 0; };
    close_screens(screens,
                  {.inventory = pressed(input_map::Action::Inventory), .sheet = pressed(input_map::Action::Sheet)});
  } else if (gate.map && !gate.blocked) {
    if (map_opening::open_map(screens.map, screens.map_source, f.host.sim.world, f.host.player, f.play.look_yaw,
                              static_cast<std::uint8_t>(f.device))) {
      screens.map_opened_at = f.play.play_clock;
      f.game.controls.actions.held = 0;
    }
  } else if (open_screens(screens, gate, label(input_map::Action::Inventory), label(input_map::Action::Sheet),
                          f.device, f.play.play_clock)) {
    f.game.controls.actions.held = 0;
  }
}

// The screen over play logged each time it changes, as the menus' screens are, so that a run's log tells what
// the player was shown. Read a frame after a screen closed itself: its own step runs later in the frame.
void play_screen_log(Frame& f) {
  const PlayScreens& screens = f.game.screens;
  const std::string_view now = screens.map.open     ? "Map"
                               : screens.items.open ? "Inventory"
                               : screens.sheet.open ? "Sheet"
                                                    : "None";
  if (now == f.play.last_play_screen) return;
  f.play.last_play_screen = now;
  ov_base::log(ov_base::LogLevel::Info, kLogTarget, "play screen: {}", now);
}

// A use press that reached the travelling trader opens his panel. The use rule itself says what the press
// found, so a board, a keeper or a horse nearer at hand wins as it does in the simulation; a trader who
// trades not now (a fight is on) opens nothing.
void trader_press(Frame& f) {
  namespace items = ov_sim::systems::items;
  const auto* trader = f.host.sim.world.get_resource<ov_sim::systems::trader::Trader>();
  if (trader == nullptr || !trader->trader) return;
  items::UseTarget target;
  ov_sim::view::ShownUseCache cache;  // a press is rare: a cache of its own costs less than one kept all game
  ov_sim::view::shown_use_target(target, f.host.sim.world, f.host.player, f.host.current.people, cache);
  if (target.kind != items::UseKind::TraderNear || target.act == 0) return;
  ui::screens::panels::PanelState& panels = f.play.hud.panels;
  panels.status.clear();
  ui::screens::panels::open(panels, ui::screens::panels::kTrader);
}

// A pad's shoulder button turns the character sheet into the items screen and back.
void bag_switch(Frame& f) {
  if (f.input == nullptr || !f.input->pad_state) return;
  if ((f.input->pad_state->pressed & (ov_app::controls::pad_bits::kLb | ov_app::controls::pad_bits::kRb)) == 0) return;
  PlayScreens& screens = f.game.screens;
  if (!screens.items.open && !screens.sheet.open) return;
  const auto label = [&](input_map::Action action) {
    return input_map::action_label(f.game.key_map, InputDevice::KeyboardMouse, action);
  };
  switch_bag_screens(screens, label(input_map::Action::Inventory), label(input_map::Action::Sheet), f.device);
}

// The pad's switch between the sheet and the bag, then the items screen and the sheet, before the ticks: a
// command chosen there is issued with the frame's others, and its events are read by this frame's notices.
void bag_screens(Frame& f, float width, float height) {
  GameState& game = f.game;
  const game::HudScales scales = game::hud_scales({width, height}, game.logical_size, game.settings.hud_scale);
  bag_switch(f);
  const bool screen_was_open = game.screens.items.open || game.screens.sheet.open;
  items_play::items_frame(game, f.host, f.input, {width, height}, scales.screens);
  sheet_play::sheet_frame(game, f.host, f.input, {width, height}, scales.screens, f.dt);
  if (screen_was_open && !game.screens.items.open && !game.screens.sheet.open) take_controls_back(f);
}

// The frame's ticks. A local game steps its simulation; an online one (its replica built) sends each tick's
// input to the host and predicts it on the replica, whose knight the views then show between its last two
// snapshots, with the other beings as the session's play-out of the host's snapshots shows them.
void tick_phase(Frame& f) {
  online::game::OnlineState* online = f.game.online.state.get();
  const bool replica = online != nullptr && f.host.catch_up.has_value();
  sim_host::TickGate gate{.held = f.held, .online = replica, .menu_holds = f.menu_holds,
                          .single_step = &f.play.single_step};
  const std::uint32_t count = sim_host::start_ticks(f.host, sim_host::time_to_add(gate, f.dt), replica);
  bool interact = false;  // some tick of the frame had the use key pressed
  const auto record = [&] {
    ov_sim::resources::PlayerInput r = tick_record(f.game, f.host.player, f.controls);
    interact = interact || r.interact_pressed;
    return r;
  };
  if (replica) {
    sim_host::take_snapshot_events(f.host);
    online::game::online_ticks(f.host, online->session, count, [&](std::uint32_t) { return record(); });
    sim_host::finish_ticks(f.host, sim_host::Blend::Own);
    // The other beings move on to this frame's play-out time between snapshots.
    const auto own = std::ranges::find(f.host.views, f.host.player, &ov_sim::view::EntityView::id);
    online::behind::sample(f.host, f.host.online_clock, f.host.views, f.host.player,
                           own != f.host.views.end() ? own->partner : 0);
  } else {
    sim_host::run_local_ticks(f.host, count, [&](std::uint32_t) { return record(); });
    sim_host::finish_ticks(f.host);
  }
  if (interact) trader_press(f);
  f.outcome.ticks = count;
  present_views(f);
}

// The look angles of a game entered: the knight's own heading as the world set him down, level, not where
// the last game's knight was looking (the first tick would turn him that way).
void look_as_the_knight(Frame& f) {
  const std::optional<ov_ecs::EntityRef> knight = ov_sim::find_entity(f.host.sim.world, f.host.player);
  const auto* body = knight ? knight->get<ov_sim::components::Body>() : nullptr;
  if (body == nullptr) return;
  f.play.look_yaw = body->heading;
  f.play.look_pitch = 0.0;
}

void start_up(Frame& f) {
  if (f.suppressed) return;
  if (f.play.start_caption) f.play.hud.caption.ending = true;  // the "Loading…" caption may go
  f.play.start_caption = false;
  if (f.play.mode != AppMode::Loading) return;
  // The game (or the menus' world) is entered: its loading stages are no longer followed, and an online game's
  // world transfer, which reads as still waiting, logs no "still at" line every ten seconds of play.
  f.game.loading.flags.near_watch = false;
  if (f.play.play_after_loading) {
    f.play.mode = AppMode::Play;
    close_menu(f.game);
    look_as_the_knight(f);
    if (f.device != InputDevice::KeyboardMouse) {
      f.play.resume_pending = true;
    } else {
      f.play.pointer_captured = true;
      f.outcome.capture = 1;
    }
    return;
  }
  f.play.mode = AppMode::Menu;
  f.play.menu_frames = 0;
  // The title alone; the menus' first start has it already, with what its first frame is to offer.
  const bool title_alone = f.game.menus && f.game.menus->front.stack.size() == 1 &&
                           f.game.menus->front.stack[0].screen == menus::front_end::FrontScreen::Main;
  if (title_alone) {
    f.play.pages.assign(1, MenuPage::Main);
  } else {
    open_menu_page(f.game, MenuPage::Main);
  }
  f.play.resume_pending = false;
}

void pointer_capture(Frame& f) {
  std::uint8_t wanted = 0;
  if (f.play.mode == AppMode::Play && f.device != InputDevice::Touch) {
    wanted = f.play.pointer_captured || f.controls ? 1 : 0;
    if (!f.play.menu_shown) wanted = 1;
    // The map is panned and picked with the pointer, the items screen's places, the sheet's knight, a
    // panel's rows and the pause banner's button clicked; the chat closes on a press outside its box.
    if (f.game.screens.map.open || f.game.screens.items.open || f.game.screens.sheet.open ||
        f.game.controls.chat.open || !f.play.hud.panels.stack.empty() || banner_frees_pointer(f)) {
      wanted = 0;
    }
  }
  if (f.play.last_capture_sent == 2 || f.play.last_capture_sent != wanted || f.outcome.capture == 1) {
    f.play.last_capture_sent = wanted;
    if (f.input != nullptr) f.outcome.capture = wanted;
  }
}

void feel_events(Frame& f) {
  CameraState& camera = f.play.camera;
  for (const ov_sim::events::Event& event : f.play.frame_events) {
    if (const std::optional<FeltEvent> felt = felt_event(event)) {
      feel_event(*felt, f.host.player, camera.rumble, camera.shake, f.play.look_yaw, f.play.look_pitch);
    }
  }
}

void camera_stage(Frame& f) {
  if (f.held) return;
  const ov_sim::view::EntityView& me = f.play.shown_view;
  ViewInput view;
  view.pos = me.pos;
  view.speed = me.speed;
  view.on_ground = me.body_flag != 0;
  view.riding = f.play.riding;
  if (f.play.riding && f.play.mount) view.mount_heading = f.play.mount->heading;
  view.sprinting = me.combat_b21 != 0;
  view.crouching = me.combat_b20 != 0;
  view.staggering = me.state == ov_sim::fighting::code(ov_sim::fighting::ActState::Staggered);
  view.emoting = me.social != 0;
  view.in_water = me.footing_value > 0.0;
  view.controls = f.controls;
  view.health = me.health[0];
  if (me.aboard == 1) {
    // The boats blended as the presenters will show them this frame.
    ov_sim::view::interpolate_boat_views(f.host.previous.boats, f.host.current.boats, f.host.alpha,
                                         f.host.body_views);
    view.seat = boat_seat(me, f.host.body_views, f.game.play_world.get_resource_mut<boats::BoatsView>(),
                          boats::looks_of(f.host.sim.world, me.id));
  }
  view.view_bob = f.game.live_settings.view_bob;
  view.camera_shake = f.game.live_settings.camera_shake;
  view.camera_distance = f.game.live_settings.camera_distance;
  view.third_person = f.game.live_settings.third_person;
  const ov_ecs::World& sim = f.host.sim.world;
  const auto* ground = sim.get_resource<ov_sim::ground::Ground>();
  const auto* doors = sim.get_resource<ov_sim::ground::OpenDoors>();
  if (ground != nullptr && doors != nullptr && ground->access) {
    SweepContext context{**ground, *doors, f.play.camera.scratch};
    move_camera(f.play.camera, view, f.play.look_yaw, f.play.look_pitch, f.dt, &context);
  } else {
    move_camera(f.play.camera, view, f.play.look_yaw, f.play.look_pitch, f.dt, nullptr);
  }
}

// The frame-rate readout: one frame counted every frame, with frame generation's presents and the GPU time
// of each new timing; its text is the HUD's first info line (shown while `showFps` is on).
void frame_rate(Frame& f) {
  const GraphicsStatus& status = f.game.graphics.status;
  const settings::FramegenReport framegen{.on = status.framegen_runs,
                                          .presented = status.presents.value_or(0),
                                          .multiplier = status.shown_per_real};
  std::optional<double> gpu_ms;
  if (const auto& gpu = f.game.report.gpu; gpu && gpu->frame != f.play.fps_gpu_frame) {
    gpu_ms = gpu->total_ms;
    f.play.fps_gpu_frame = gpu->frame;
  }
  f.play.fps.frame(f.dt, framegen, gpu_ms);
  f.play.hud.info_line1 = f.play.fps.text();
}

// The frame's sound: cues, the sound files step and the presenter, heard from the camera. The world is heard
// muffled while the controls do not reach the knight (a screen or a menu over the game) and, with the
// knight in view, while the game is held.
void sound_stage(Frame& f) {
  const ov_sim::view::EntityView& me = f.play.shown_view;
  const bool muffled = !f.controls || (!f.play.player_absent && f.held);
  const bool pulse = !f.play.player_absent && me.health[1] > 0.0;
  const double health = pulse ? me.health[0] / me.health[1] : 1.0;
  sound::sound_frame(f.game, f.host, f.play.camera.pose.pos, f.play.camera.pose.yaw, f.dt, muffled, pulse, health);
}

// What the shell reads of the flow each frame (the game state's run state, menu-open and pause-menu flags):
// the run state is the mode's byte, which picks the background frame cap (`Loading` 0 none, `Menu` 1 always
// 30, `Play` 2 30 while a menu page shows or the window is not focused); a menu is open while the page stack
// holds a page, and the pause menu is the in-game `Pause` page, with or without the settings over it (its flag
// rides on the online pause wish).
void shell_flags(Frame& f) {
  switch (f.play.mode) {
    case AppMode::Loading:
      f.game.run_state = RunState::Free;
      break;
    case AppMode::Menu:
      f.game.run_state = RunState::Capped;
      break;
    case AppMode::Play:
      f.game.run_state = RunState::Play;
      break;
  }
  f.game.menu_open = !f.play.pages.empty();
  f.game.pause_menu =
      f.play.mode == AppMode::Play && std::ranges::find(f.play.pages, MenuPage::Pause) != f.play.pages.end();
}

}  // namespace

void open_frame_events(PlayState& play) {
  play.late_events.insert(play.late_events.end(), play.frame_events.begin(), play.frame_events.end());
  play.frame_events.clear();
  play.frame_events.swap(play.late_events);
}

std::string screen_line(AppMode mode, std::optional<MenuPage> top) {
  return fmt::format("screen: {} {}", mode_name(mode), top ? fmt::format("Some({})", page_name(*top)) : "None");
}

ov_sim::resources::PlayerInput tick_record(GameState& game, std::uint32_t player, bool controls) {
  ov_sim::resources::PlayerInput record = controls::take_tick_record(game, player, controls);
  // While the knight lies fallen (his death's fall of the camera runs) the fallen screen asks for the use key:
  // pressed or held, it is the record's confirmation that he gives up his pack and wakes elsewhere.
  if (game.play.camera.shake.death_fall >= 0.0 && (record.interact_pressed || record.interact)) record.confirm = true;
  // An act of the player's ends a running showcase at the next camera stage.
  Showcase& show = game.play.camera.showcase;
  if (show.on && showcase_act(record)) show.act_seen = true;
  // Every tick turns the knight to its record's look, and the neutral record looks at 0: without the controls
  // (a screen, a menu page or a panel over the game) the record looks his own way, so that he keeps his facing
  // rather than swinging round each time the player opens his bag. A knight asleep at a kept spot is put down
  // turned as he was left, and the tick that wakes him turns him that way too.
  if (!controls) {
    if (const auto* host = game.play_world.get_resource<sim_host::SimHost>(); host != nullptr && host->player == player) {
      const std::optional<ov_ecs::EntityRef> knight = ov_sim::find_entity(host->sim.world, player);
      if (const auto* body = knight ? knight->get<ov_sim::components::Body>() : nullptr) record.yaw = body->heading;
      if (const auto* own = knight ? knight->get<ov_sim::components::Player>() : nullptr) record.pitch = own->pitch;
      if (const auto* wake = knight ? knight->get<ov_sim::save::Wake>() : nullptr) record.yaw = wake->heading;
    }
  }
  return record;
}

void start_local_game(GameState& game, const LocalGame& chosen) {
  auto& feed = game.play_world.resource_mut<feed::FeedState>();
  feed.options = chosen.options ? *chosen.options : saves::base_world_options();
  feed.knight_looks = chosen.looks;
  feed.knight_name = chosen.name;
  game.saves.places.playing.reset();
  feed.kept_knight.reset();
  if (chosen.place && saves::keepable_key(*chosen.place)) {
    game.saves.places.playing = chosen.place;
    game.saves.places.looked_at = game.play.play_clock;
    feed.kept_knight = kept_knight(game, *chosen.place);
  }
  feed.member_id = 0;
  feed.new_game = true;
  feed.built = false;
  feed.menus_only = false;
  game.play.mode = AppMode::Loading;
  game.play.play_after_loading = true;
  game.play.pages.clear();
  game.play.hud.caption.set("Loading\u2026");
  game.play.hud.caption.fade = 1.0;
  game.play.start_caption = true;
  game::loading::restart_loading(game.loading, true);
}

void riding_from_views(PlayState& play, hud_layout::TouchState& touch, std::span<const ov_sim::view::EntityView> views,
                       std::uint32_t player) {
  const auto own =
      std::find_if(views.begin(), views.end(), [&](const ov_sim::view::EntityView& v) { return v.id == player; });
  const ov_sim::view::EntityView* mount = nullptr;
  if (own != views.end() && own->state != 2 && own->partner != 0) {
    const auto found = std::find_if(views.begin(), views.end(),
                                    [&](const ov_sim::view::EntityView& v) { return v.id == own->partner; });
    if (found != views.end()) mount = &*found;
  }
  play.riding = mount != nullptr && mount->state != 2;
  play.horse_about = std::any_of(views.begin(), views.end(), [](const ov_sim::view::EntityView& v) {
    return v.horse_state != ov_sim::view::kNoPart && v.partner == 0;
  });
  play.mount_state = mount != nullptr ? mount->state : 2;
  play.mount = mount != nullptr ? std::optional(*mount) : std::nullopt;
  touch.horse_callable = play.horse_about;
}

FrameOutcome run(GameState& game, double dt, const ov_platform::input::InputFrame* input, float width,
                 float height) {
  SimHost& host = game.play_world.resource_mut<SimHost>();
  Frame f{.game = game, .play = game.play, .host = host, .input = input, .dt = dt, .outcome = {}};
  PlayState& play = game.play;
  f.panel_open = !play.hud.panels.stack.empty();
  play.play_clock += dt;
  if (input != nullptr) f.device = input->last_device;
  profile_stage(f);
  f.suppressed = game.loading.flags.loading_shown;
  play_focus(f);
  pause_key(f);
  hold(f);
  interface_holds(f);
  portrait_state(f, width, height);
  screens(f, width, height);
  apply_settings_changes(game, f.outcome);
  save_settings(f);
  player_controls(f, width, height);
  menu_presses(f);
  panel_hold(f);
  map_pictures(f, width, height);
  screen_openings(f);
  play_screen_log(f);
  open_frame_events(play);
  item_commands(f);
  bag_screens(f, width, height);
  // A knight kept from an earlier run sleeps at his spot while the game loads; once the ground about it is in,
  // the loading asks for the one tick in which he wakes and is put down there.
  if (std::exchange(game.loading.flags.wake_now, false)) play.single_step = true;
  tick_phase(f);
  notices_frame::panels_stage(game, host, f.outcome.ticks > 0);
  // The profile's knight is kept only in a local game of its own, not in one of a knight chosen from the account.
  const bool profile_knight = !game.play_world.resource<feed::FeedState>().knight_looks;
  saves::save_looks(game.saves, game.set_up_done && profile_knight, host.sim.world, host.player, host.events);
  keep_knight_place(game, false);
  if (game.saves.storage) saves::poll(game.saves);
  f.suppressed = game.loading.flags.loading_shown;
  start_up(f);
  pointer_capture(f);
  feel_events(f);
  if (play.player_absent) {
    // No view of the knight (between simulations, before the first view): the sound goes on, heard from where
    // the camera last stood, and nothing after the ticks that reads the knight runs; the notices, the HUD, the
    // panels and the camera keep what they showed.
    if (play.mode != AppMode::Play) hud::feed::step_caption(play.hud.caption, dt, !f.suppressed, play.start_caption);
    frame_rate(f);
    sound_stage(f);
    shell_flags(f);
    probe::probe_frame(game, host, dt);
    play.frame_events.clear();
    return f.outcome;
  }
  notices_frame::hud_frame(game, host, {.dt = dt, .device = f.device, .ticked = f.outcome.ticks > 0, .ready = !f.suppressed});
  const std::size_t read_events = play.frame_events.size();
  const game::HudScales scales = game::hud_scales({width, height}, game.logical_size, game.settings.hud_scale);
  const bool panel_shown = f.panel_open || !play.hud.panels.stack.empty();
  panels_play::panels_frame(game, host, input, {width, height}, scales.p, panel_use_press(f));
  if (panel_shown && play.hud.panels.stack.empty()) take_controls_back(f);
  camera_stage(f);
  frame_rate(f);
  sound_stage(f);
  shell_flags(f);
  probe::probe_frame(game, host, dt);
  play.late_events.assign(play.frame_events.begin() + static_cast<std::ptrdiff_t>(read_events), play.frame_events.end());
  play.frame_events.clear();
  return f.outcome;
}

}  // namespace ov_app::play::flow
