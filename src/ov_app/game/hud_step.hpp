// This file defines the pieces of the HUD's frame step that carry rules of their own, and the record the step
// keeps between frames:
//
//   hud_scales        e, s, p, W × H and the menu scale m from the surface, the window and the HUD scale
//   left_out_speaker  whose own bubbles are not drawn (0: every bubble)
//   KeyLabels         the use, quick item, showcase and four choice labels, rebuilt only on a new key map or device
//   gather_plates     the foe plates: every living foe but the player placed over its head, by id
//   action_prompt     the player's use target worded as the HUD's `ActionPrompt`
//   door_prompt       with no use target, the door a press would open, shut, knock at or find barred
//   use_prompt        the three in their order: what the frame shows, and the play probe's line says
//   fill_touch        the touch buttons and the stick, when the touch layout is in use
//   showcase_message  the message mode while the showcase turn runs
//
// The step itself (game/sync_hud.hpp) calls them in its order. Main thread.
#pragma once

#include "ov_app/hud/frame.hpp"
#include "ov_app/hud/rows.hpp"
#include "ov_app/present/figures/bubbles_draw.hpp"
#include "ov_app/present/figures/bubbles_sight.hpp"
#include "ov_app/present/figures/head.hpp"
#include "ov_app/controls/hud_layout.hpp"
#include "ov_app/controls/input_map.hpp"
#include "ov_devices/input.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/systems/items/fixtures.hpp"
#include "ov_sim/systems/items/use.hpp"
#include "ov_sim/systems/items/use_target_view.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/view/use_target_shown.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::game {

// The step's scales: pixels per logical unit e, the surface's size against 1280 × 720 s, the HUD's pixels per
// unit p, the screen in HUD units, the menu trees' scale m (from the window's logical size), and the pixels per
// unit of the full screens over play (the items screen and the character sheet), which grow on a large window
// by the menus' factor too: a screen that fills the window reads as small as the HUD's corner rows otherwise.
struct HudScales {
  float e = 1.0f;
  float s = 1.0f;
  float p = 1.0f;
  float width = 1280.0f;
  float height = 720.0f;
  float m = 1.0f;
  float screens = 1.0f;
};
HudScales hud_scales(std::array<float, 2> surface, std::array<float, 2> logical, double hud_scale);

// The speaker whose own bubbles are left out: the staged view's subject while one is staged; else 0 in the
// third-person view or while the camera blends (blend above 0 with its flag); else the player.
std::uint32_t left_out_speaker(std::optional<std::uint32_t> staged_subject, bool third_person, double blend,
                               bool blending, std::uint32_t player);

// The key labels of the HUD and the key map and device they were made for.
struct KeyLabels {
  std::string use;
  std::string quick;
  std::string showcase;  // the showcase key's, for the message mode's line
  std::array<std::string, 4> choices;  // the first four weapon actions' keys, "—" when unbound
  play::input_map::KeyMap map;
  ov_platform::input::InputDevice device = ov_platform::input::InputDevice::KeyboardMouse;
};
// Makes `labels` for `map` and `device` unless it already holds them; true when it was made afresh.
bool refresh_key_labels(std::optional<KeyLabels>& labels, const play::input_map::KeyMap& map,
                        ov_platform::input::InputDevice device);

// The height of a being's head above its feet, by kind, from the simulation's tuning (its standing heights):
// the dummy's, the skeleton's, the wolf's and the bear's, and the knight's for every other kind that gets a
// plate. A plate's anchor is 0.35 m above it.
double plate_height(const ov_sim::Tuning& tuning, std::uint8_t kind);
inline constexpr double kPlateRaise = 0.35;

// The plates' query over the simulation world, kept from frame to frame.
struct PlateQuery {
  using Foes = ov_ecs::QueryState<const ov_sim::components::Id&, const ov_sim::components::Kind&,
                                  const ov_sim::components::Body&, const ov_sim::fighting::Foe&,
                                  const ov_sim::components::Health&>;
  std::optional<Foes> foes;
  std::vector<std::pair<std::uint32_t, play::hud::FoePlate>> gathered;  // by id while sorting
};

// Fills `plates` (emptied first) with the plates of every foe of `sim` but `player` whose health is above 0:
// kinds 0, 3 and 4 (knights, horses, fighters) get none. In ascending id order; no distance limit. A `sim`
// without its tuning stops the program.
void gather_plates(std::vector<play::hud::FoePlate>& plates, PlateQuery& query, const ov_ecs::World& sim,
                   std::uint32_t player, const bubbles::ViewFrame& view);

// The prompt for `target`, the use target of `player` in `sim`; none for no target, for a loose item or chest
// that is gone, and for a horse with nothing to do. A target whose records the simulation lacks (loot and
// sacks, chests, the realm) stops the program.
std::optional<play::hud::ActionPrompt> action_prompt(const ov_sim::systems::items::UseTarget& target,
                                                     const ov_ecs::World& sim, std::uint32_t player);

// Whether the touch controls are laid out: played by touch, and the map not open.
bool touch_layout_in_use(ov_platform::input::InputDevice device, bool map_open);

// The touch controls into `frame` for a window of `layout` units (the window's logical size) and buttons of
// `size`: the touch flag set, the buttons of `hud_layout` from `touch`, and the stick (its origin and knob while
// a touch holds it, else not in use) of radius 56 × the size factor.
void fill_touch(play::hud::HudFrame& frame, const play::hud_layout::TouchState& touch, std::array<float, 2> layout,
                play::settings::TouchButtonSize size);

// While the chat is open: no touch buttons, the stick not in use, no action prompt, and the HUD's reduced set
// when played by touch.
void chat_open(play::hud::HudFrame& frame, bool touch);

// The message mode while the showcase turn runs, `elapsed` seconds after it began: mode 1, the line at full
// strength until 2.3 s and gone at 3.5 s, "Tap the screen to stop" played by touch, else "Press {key} to stop".
// The text is written into the frame's kept storage.
void showcase_message(play::hud::HudFrame& frame, double elapsed, bool touch, std::string_view key);

// What the frame step keeps between frames for its storage and caches: the bubbles' lists, the key labels, the
// plates' query, the use target's cache and the knights' heads. A resource of the play world, made by the step's
// first run. The plates' query and the use target's cache belong to the simulation world they were made for
// (`sim_world`): a game left for the menus and played again runs a new one, and `forget_other_sim` drops them.
// The lists `door_prompt` and `container_prompt` keep between frames.
struct DoorPromptScratch {
  std::vector<ov_sim::ground::DoorHit> hits;
  std::vector<ov_sim::systems::items::DoorInReach> doors;
  std::vector<ov_sim::ground::Chest> chests;
};

// The prompt for the door a press of `player` would act on (the fixtures system's `pressed_door`): shut it
// when it stands open; open it when it is shut and gives way to him (from inside, a door that never bars, or
// within its building's hours: a house's by the fixtures' hours for a household the plans cannot tell, 6 to
// 22.30, as the HUD works out no household's window); otherwise barred for the night, with a knock at a public
// building's door, or locked (a door barred to every press from outside). None without a door in reach or
// without the player's body.
std::optional<play::hud::ActionPrompt> door_prompt(const ov_ecs::World& sim, std::uint32_t player,
                                                   DoorPromptScratch& scratch);

// The prompt for the household container a press of `player` would search when no door is in reach (the
// fixtures system's nearest container within `kContainerReach`): "Look in the <container word>". None with a
// door in reach, without a container in reach or without the player's body.
std::optional<play::hud::ActionPrompt> container_prompt(const ov_ecs::World& sim, std::uint32_t player,
                                                        DoorPromptScratch& scratch);

// What a use press of `player` would act on in `sim` as it stands, worded as the HUD shows it: the use target's
// prompt (when the simulation holds the records the use target reads), else the door's, else the household
// container's. The frame step and the play probe each call it with caches of their own, once the frame's
// ticks have run, so that the probe's line says what the frame shows: a press in the next frame acts on this
// same world. `use`, `target` and `doors` are the caller's, kept between frames.
std::optional<play::hud::ActionPrompt> use_prompt(const ov_ecs::World& sim, std::uint32_t player,
                                                  std::span<const ov_sim::view::PersonView> people,
                                                  std::optional<ov_sim::view::ShownUseCache>& use,
                                                  ov_sim::systems::items::UseTarget& target,
                                                  DoorPromptScratch& doors);

struct HudStepState {
  bubbles::BubbleScratch bubbles;
  std::optional<KeyLabels> labels;
  PlateQuery plates;
  std::optional<ov_ecs::WorldId> sim_world;
  std::optional<ov_sim::view::ShownUseCache> use;
  ov_sim::systems::items::UseTarget target;
  DoorPromptScratch doors;
  std::uint64_t label_builds = 0;  // how often the key labels were made
  figures::FigureHeads heads;      // read from the figures presenter every frame
};

// Drops the caches of `step` made for a simulation world other than `sim`, and notes `sim` as theirs.
void forget_other_sim(HudStepState& step, const ov_ecs::World& sim);

}  // namespace ov_app::game
