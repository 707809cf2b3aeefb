/*
 * Turns simulation and control state into what one HUD frame shows: scales, key labels, foe
 * plates, the use prompt, touch controls and the showcase message. What lasts between frames is
 * passed in by the caller, so storage and caches are reused. `use_prompt` heads the prompt path:
 * it tries `action_prompt`, then `door_prompt`, then `container_prompt`, and the first to return a
 * prompt wins. The cached plate query and use target belong to one simulation world, so
 * `forget_other_sim` has to run before they meet another. `chat_open` undoes part of what
 * `fill_touch` writes and so must come after it.
 */
#include "ov_app/game/hud_step.hpp"

#include "ov_app/sim_link/party.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/systems/law/law.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::game {
namespace {

namespace input_map = play::input_map;
using play::hud::ActionPrompt;
using ov_sim::systems::items::UseKind;

constexpr std::string_view kTeammate = "your teammate";
constexpr std::string_view kUnboundLabel = "\xE2\x80\x94";  // "—"

// The HUD's name for the label of one binding pair: the first, else the second, else "—".
std::string choice_label(const std::array<input_map::KeyBinding, 2>& pair) {
  // The order in the pair is the preference, and an unbound first entry falls through to the
  // second. No device is consulted, so the label is the same for keyboard, gamepad and touch.
  for (const input_map::KeyBinding& b : pair) {
    if (!b.none()) return input_map::key_name(b.kind, b.code);
  }
  return std::string(kUnboundLabel);
}

// Finds the resource by its type; `name` only words the message. The reference points at the
// world's own resource, so it must not outlive it.
template <class T>
const T& needed(const ov_ecs::World& sim, std::string_view name) {
  const T* resource = sim.get_resource<T>();
  if (resource == nullptr) ov_base::fatal("the action prompt needs the simulation's {}", name);
  return *resource;
}

// Whether the simulation holds what the use target reads; a world made for a test of another part may not.
bool has_use_records(const ov_ecs::World& sim) {
  // If one of these is absent, `use_prompt` skips the use target as a whole and goes on to doors
  // and containers, instead of reaching a `needed` that stops the program over missing loot, sacks
  // or chests.
  return sim.get_resource<ov_sim::belongings::Loot>() != nullptr &&
         sim.get_resource<ov_sim::belongings::Sacks>() != nullptr &&
         sim.get_resource<ov_sim::belongings::Chests>() != nullptr &&
         sim.get_resource<ov_sim::world_data::Props>() != nullptr &&
         sim.get_resource<ov_sim::belongings::Picked>() != nullptr &&
         sim.get_resource<ov_sim::boating::Boats>() != nullptr && sim.get_resource<ov_sim::systems::people::People>() != nullptr &&
         sim.get_resource<ov_sim::systems::trade::sites::TradeData>() != nullptr &&
         sim.get_resource<ov_sim::systems::trader::Trader>() != nullptr &&
         sim.get_resource<ov_sim::Tuning>() != nullptr && sim.get_resource<ov_sim::WorldOptions>() != nullptr &&
         sim.get_resource<ov_sim::SimClock>() != nullptr && sim.get_resource<ov_sim::ids::Ids>() != nullptr &&
         sim.get_resource<ov_sim::ground::Ground>() != nullptr;
}

}  // namespace

HudScales hud_scales(std::array<float, 2> surface, std::array<float, 2> logical, double hud_scale) {
  HudScales out;
  // Only the widths are compared. A logical width of 0, as before the window has a size, would
  // divide by zero, so it gives 1.
  out.e = logical[0] > 0.0f ? surface[0] / logical[0] : 1.0f;
  // Dividing by e first measures in logical units: 2560 × 1440 pixels at e = 2 count as 1280 ×
  // 720, so s is 1. The smaller ratio wins, so a wide, low window is scaled by its height.
  out.s = std::min(surface[0] / out.e / 1280.0f, surface[1] / out.e / 720.0f);
  // Past the reference size the HUD grows more slowly than the window: s = 2 gives 2^0.75, about
  // 1.68. Below it the factor stays at 1.
  const float grow = out.s > 1.0f ? std::pow(out.s, 0.75f) : 1.0f;
  // The floor is applied before e, so it holds in logical units: a HUD scale of 0.1 at e = 2 gives
  // 0.25 × 2 = 0.5.
  out.p = ov_base::max_num(grow * static_cast<float>(hud_scale), 0.25f) * out.e;
  out.width = surface[0] / out.p;
  out.height = surface[1] / out.p;
  const float sl = std::min(logical[0] / 1280.0f, logical[1] / 720.0f);
  // The exponent is applied twice and the result capped: sl = 1.25 gives 1.182, then 1.134, while
  // sl = 2 gives 1.682, then 1.477, held at 1.3. The player's HUD scale has no part in m. With no
  // window size sl is 0 and m is just e.
  out.m = (sl > 1.0f ? std::min(std::pow(std::pow(sl, 0.75f), 0.75f), 1.3f) : 1.0f) * out.e;
  const float screen_grow = out.s > 1.0f ? std::min(std::pow(grow, 0.75f), 1.3f) : 1.0f;
  out.screens = ov_base::max_num(ov_base::max_num(grow * static_cast<float>(hud_scale), 0.25f) * screen_grow, 0.25f) *
                out.e;
  return out;
}

std::uint32_t left_out_speaker(std::optional<std::uint32_t> staged_subject, bool third_person, double blend,
                               bool blending, std::uint32_t player) {
  // A staged subject outranks the other inputs, so it is returned even in third person or during a
  // blend.
  if (staged_subject) return *staged_subject;
  if (third_person || (blend > 0.0 && blending)) return 0;
  return player;
}

bool refresh_key_labels(std::optional<KeyLabels>& labels, const input_map::KeyMap& map,
                        ov_platform::input::InputDevice device) {
  // The map is compared whole, so rebinding one action remakes all the labels. On false the
  // strings are untouched.
  if (labels && labels->device == device && labels->map == map) return false;
  // An existing record is overwritten in place, so a view of an old label must not be kept across
  // this call.
  KeyLabels& l = labels ? *labels : labels.emplace();
  l.map = map;
  l.device = device;
  l.use = input_map::action_label(map, device, input_map::Action::Interact);
  l.quick = input_map::action_label(map, device, input_map::Action::UseItem);
  l.showcase = input_map::action_label(map, device, input_map::Action::Showcase);
  constexpr std::array<input_map::Action, 4> kChoices = {input_map::Action::Weapon1, input_map::Action::Weapon2,
                                                         input_map::Action::Weapon3, input_map::Action::Weapon4};
  // Index i belongs to weapon action i + 1. Unlike the three labels above, these come from the key
  // map alone and do not change with the device.
  for (std::size_t i = 0; i < kChoices.size(); ++i) l.choices[i] = choice_label(map[kChoices[i]]);
  return true;
}

void showcase_message(play::hud::HudFrame& frame, double elapsed, bool touch, std::string_view key) {
  frame.mode = 1;
  // A linear fade over the 1.2 s that end at 3.5 s: 2.9 s gives 0.6 / 1.2 = 0.5. The clamp holds
  // it at 1 before 2.3 s and at 0 afterwards.
  frame.message_time = ov_base::clamp((3.5 - elapsed) / 1.2, 0.0, 1.0);
  // The frame's string is reused, so without the clear each call would add its line to the last
  // one.
  frame.message_text.clear();
  if (touch) {
    frame.message_text.append("Tap the screen to stop");
  } else {
    frame.message_text.append("Press ").append(key).append(" to stop");
  }
}

double plate_height(const ov_sim::Tuning& tuning, std::uint8_t kind) {
  switch (kind) {
    case ov_sim::components::kKindPerson: return tuning.person_height;
    case ov_sim::components::kKindSkeleton: return tuning.skeleton_height;
    case ov_sim::components::kKindWolf: return tuning.wolf_height;
    case ov_sim::components::kKindBear: return tuning.bear_height;
    default: return tuning.player_height;
  }
}

void gather_plates(std::vector<play::hud::FoePlate>& plates, PlateQuery& query, const ov_ecs::World& sim,
                   std::uint32_t player, const bubbles::ViewFrame& view) {
  const auto* tuning = sim.get_resource<ov_sim::Tuning>();
  if (tuning == nullptr) ov_base::fatal("the foe plates need the simulation's tuning");
  plates.clear();
  query.gathered.clear();
  // A query state takes its world mutably for the systems' sake; making one only reads the world's archetypes.
  auto& readable = const_cast<ov_ecs::World&>(sim);  // NOLINT(cppcoreguidelines-pro-type-const-cast): read only
  // The query state is built once and then refreshed, so that archetypes created since the last
  // frame are found too. It is valid only for the world it was made from.
  if (query.foes) {
    query.foes->update_archetypes(sim);
  } else {
    query.foes.emplace(readable);
  }
  for (const ov_ecs::ArchetypeId table : query.foes->matched_archetypes()) {
    for (const ov_ecs::Entity entity : sim.archetype(table).entities()) {
      // The query asks for Id, Kind, Body, Foe and Health, so entities of a matched archetype have
      // all five and the results of `get` are used without a null check.
      const std::uint32_t id = sim.get<ov_sim::components::Id>(entity)->value;
      const std::uint8_t kind = sim.get<ov_sim::components::Kind>(entity)->code;
      if (id == player || kind == ov_sim::components::kKindPlayer || kind == ov_sim::components::kKindHorse ||
          kind == ov_sim::components::kKindFighter) {
        continue;
      }
      const auto& health = *sim.get<ov_sim::components::Health>(entity);
      // The negated form also skips a health that is not a number, which `<= 0.0` would let
      // through.
      if (!(health.current > 0.0)) continue;
      const auto& body = *sim.get<ov_sim::components::Body>(entity);
      const std::array<double, 3> anchor = {body.x, body.y + plate_height(*tuning, kind) + kPlateRaise, body.z};
      const std::optional<bubbles::Projected> projected = bubbles::project_anchor(view, anchor);
      // An anchor without a projection, such as one behind the camera, gets no plate.
      if (!projected) continue;
      const std::array<float, 2> at = bubbles::to_screen(view, *projected);
      query.gathered.push_back({id, {.x = at[0], .y = at[1], .distance = bubbles::distance_between(view.camera, anchor),
                                     .health = health.current, .max_health = health.maximum,
                                     .level = sim.get<ov_sim::fighting::Foe>(entity)->foe_level}});
    }
  }
  // Archetypes group entities by their components, not by id, so without the sort plates could
  // change places when an entity gains or loses a component. The id is kept beside the plate for
  // this alone and dropped in the copy below.
  ov_base::stable_sort_small(query.gathered, [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [id, plate] : query.gathered) plates.push_back(plate);
}

void forget_other_sim(HudStepState& step, const ov_ecs::World& sim) {
  // `sim_world` starts empty and an empty optional equals no id, so the first call also takes the
  // reset path and records the world.
  if (step.sim_world == sim.id()) return;
  step.plates.foes.reset();
  step.use.reset();
  // The target holds ids of the old world, which could name something else in the new one. Key
  // labels do not depend on the simulation and stay.
  step.target = {};
  step.sim_world = sim.id();
}

std::optional<ActionPrompt> action_prompt(const ov_sim::systems::items::UseTarget& target, const ov_ecs::World& sim,
                                          std::uint32_t player) {
  switch (target.kind) {
    case UseKind::Nothing: return std::nullopt;
    case UseKind::Revive: {
      // Progress stays 0 when the fallen knight is gone or has no `Mortal`; the prompt is shown
      // all the same.
      double progress = 0.0;
      if (const auto entity = ov_sim::find_entity(sim, target.id)) {
        if (const auto* mortal = entity->get<ov_sim::belongings::Mortal>()) progress = mortal->revive;
      }
      return ActionPrompt{.kind = ActionPrompt::Kind::Revive, .name = std::string(kTeammate), .progress = progress};
    }
    case UseKind::PickUp: {
      // Both lists are fetched before the item is known to be a sack, so a world without sacks
      // stops here even for a loose item.
      const auto& loot = needed<ov_sim::belongings::Loot>(sim, "loot");
      const auto& sacks = needed<ov_sim::belongings::Sacks>(sim, "sacks");
      // The binary search relies on the loot list being in ascending id order; out of order, drops
      // that are present could be taken for gone.
      const auto it = std::lower_bound(loot.list.begin(), loot.list.end(), target.id,
                                       [](const ov_sim::belongings::LootDrop& d, std::uint32_t id) { return d.id < id; });
      // `lower_bound` gives the first id not below the target's, which may be another drop, hence
      // the test for equality.
      if (it == loot.list.end() || it->id != target.id) return std::nullopt;
      if (it->kind != ov_rules::items::kSack) {
        return ActionPrompt{.kind = ActionPrompt::Kind::PickUp, .count = it->count, .item = it->kind};
      }
      const auto sack = std::find_if(sacks.list.begin(), sacks.list.end(),
                                     [&](const ov_sim::belongings::Sack& s) { return s.loot_id == target.id; });
      // A sack with no record or no owner opens for anyone. The end test must come first, because
      // the second test dereferences the iterator.
      bool own = sack == sacks.list.end() || !sack->owner;
      if (!own) {
        const auto me = ov_sim::find_entity(sim, player);
        // A player who cannot be found owns nothing, so an owned sack is then worded as one to
        // take up.
        own = me && party::same_owner(party::knight_of(*me), sack->owner);
      }
      return ActionPrompt{.kind = own ? ActionPrompt::Kind::OpenSack : ActionPrompt::Kind::TakeUpSack};
    }
    case UseKind::Forage: {
      constexpr std::array<std::uint8_t, 3> kCaps = {ov_rules::items::kBrownCap, ov_rules::items::kRedCap,
                                                     ov_rules::items::kGlowCap};
      // The spot's kind indexes the table: 2 is the glow cap, and a kind of 3 or more falls back
      // to the brown cap instead of reading past the end.
      const std::uint8_t item = target.spot.kind < kCaps.size() ? kCaps[target.spot.kind] : kCaps[0];
      return ActionPrompt{.kind = ActionPrompt::Kind::Pick, .item = item};
    }
    case UseKind::OpenChest: {
      const auto& chests = needed<ov_sim::belongings::Chests>(sim, "chests");
      const auto it = std::find_if(chests.list.begin(), chests.list.end(),
                                   [&](const ov_sim::belongings::Chest& c) { return c.id == target.id; });
      if (it == chests.list.end()) return std::nullopt;
      return ActionPrompt{.kind = ActionPrompt::Kind::OpenChest, .flag = it->tier == 2};
    }
    case UseKind::Tend: return ActionPrompt{.kind = ActionPrompt::Kind::Kiss, .name = std::string(kTeammate)};
    case UseKind::HorseAct:
      switch (target.horse_act()) {
        case ov_sim::systems::horse::HorseAct::TakeReins: return ActionPrompt{.kind = ActionPrompt::Kind::Mount};
        case ov_sim::systems::horse::HorseAct::RideAlong:
          return ActionPrompt{.kind = ActionPrompt::Kind::RideBehind, .name = std::string(kTeammate)};
        case ov_sim::systems::horse::HorseAct::Release: return ActionPrompt{.kind = ActionPrompt::Kind::Dismount};
        case ov_sim::systems::horse::HorseAct::NoHorseAct: return std::nullopt;
      }
      ov_base::fatal("a horse act of no kind");
    case UseKind::BoatAct:
      switch (target.boat_act()) {
        case ov_sim::systems::horse::BoatAct::Embark: return ActionPrompt{.kind = ActionPrompt::Kind::BoardBoat};
        case ov_sim::systems::horse::BoatAct::Disembark: return ActionPrompt{.kind = ActionPrompt::Kind::GoAshore};
        case ov_sim::systems::horse::BoatAct::Stranded: return ActionPrompt{.kind = ActionPrompt::Kind::NoShore};
      }
      // A boat act outside the three is worded as no shore, whereas an unknown horse act stops the
      // program.
      return ActionPrompt{.kind = ActionPrompt::Kind::NoShore};
    case UseKind::NoticeBoard: return ActionPrompt{.kind = ActionPrompt::Kind::NoticeBoard};
    case UseKind::Keeper: {
      const auto& realm = needed<ov_sim::world_data::Realm>(sim, "realm");
      // The target's id is here an index into the realm's persons, and that person's name is in
      // turn an index into its strings, so both are checked before use.
      if (!realm || target.id >= realm->persons.size()) ov_base::fatal("a keeper outside the realm's persons");
      const std::uint32_t name = realm->persons[target.id].name;
      if (name >= realm->strings.size()) ov_base::fatal("a keeper's name outside the realm's texts");
      return ActionPrompt{.kind = ActionPrompt::Kind::TalkTo, .name = realm->strings[name]};
    }
    case UseKind::TraderNear: return ActionPrompt{.kind = ActionPrompt::Kind::Trade, .flag = target.act != 0};
  }
  ov_base::fatal("a use target of no kind");
}

std::optional<ActionPrompt> door_prompt(const ov_ecs::World& sim, std::uint32_t player, DoorPromptScratch& scratch) {
  namespace items = ov_sim::systems::items;
  const auto me = ov_sim::find_entity(sim, player);
  const auto* ground = sim.get_resource<ov_sim::ground::Ground>();
  const auto* open = sim.get_resource<ov_sim::ground::OpenDoors>();
  const auto* clock = sim.get_resource<ov_sim::SimClock>();
  // Unlike `action_prompt`, a missing resource here means no prompt, not a stop.
  if (!me || ground == nullptr || !ground->access || open == nullptr || clock == nullptr) return std::nullopt;
  const auto* body = me->get<ov_sim::components::Body>();
  if (body == nullptr) return std::nullopt;
  const std::optional<items::Door> door =
      items::pressed_door(**ground, body->x, body->y, body->z, body->heading, scratch.hits, scratch.doors);
  if (!door) return std::nullopt;
  // Tested before the lock and the hours, since neither matters for a door that already stands
  // open.
  if (open->ids.contains(door->id)) return ActionPrompt{.kind = ActionPrompt::Kind::ShutDoor};
  // The sign of the dot product of the player's offset and the door's normal tells the side. With
  // the normal along +z, a player 2 beyond the door in z gives 2 and is outside; exactly 0 counts
  // as inside.
  const bool outside = (body->z - door->z) * door->nz + (body->x - door->x) * door->nx > 0.0;
  if (door->locking == 0 || !outside) return ActionPrompt{.kind = ActionPrompt::Kind::OpenDoor};
  if (door->locking != 1) return ActionPrompt{.kind = ActionPrompt::Kind::Locked};
  const double hour = ov_sim::systems::law::hour_of_day(clock->day_phase);
  // Only a shut door with locking 1, pressed from outside, gets this far, so the hours never hold
  // up anyone leaving.
  if (items::hours_let_in(door->hours, items::HouseState::Undecided, hour)) {
    return ActionPrompt{.kind = ActionPrompt::Kind::OpenDoor};
  }
  return ActionPrompt{.kind = ActionPrompt::Kind::Barred, .flag = door->hours != 0};
}

std::optional<ActionPrompt> container_prompt(const ov_ecs::World& sim, std::uint32_t player,
                                             DoorPromptScratch& scratch) {
  namespace items = ov_sim::systems::items;
  const auto me = ov_sim::find_entity(sim, player);
  const auto* ground = sim.get_resource<ov_sim::ground::Ground>();
  if (!me || ground == nullptr || !ground->access) return std::nullopt;
  const auto* body = me->get<ov_sim::components::Body>();
  if (body == nullptr) return std::nullopt;
  // A door in reach takes the press before any container.
  ground->access->doors_near(body->x, body->y, body->z, items::kDoorReach, scratch.hits);
  // Here a door counts by reach alone, so a container can stay without a prompt even when
  // `door_prompt` returned none.
  if (!scratch.hits.empty()) return std::nullopt;
  ground->access->chests_near(body->x, body->y, body->z, items::kContainerReach, scratch.chests);
  std::optional<items::Container> nearest;
  double nearest_distance = 0.0;
  for (const ov_sim::ground::Chest& chest : scratch.chests) {
    const std::optional<items::Container> c = items::container_of(chest);
    if (!c) continue;
    const double d = std::hypot(c->x - body->x, c->z - body->z);
    // Distance is measured in the ground plane, without height. The strict comparison keeps the
    // first of two equally near containers.
    if (!nearest || d < nearest_distance) {
      nearest = c;
      nearest_distance = d;
    }
  }
  if (!nearest) return std::nullopt;
  return ActionPrompt{.kind = ActionPrompt::Kind::LookIn, .name = std::string(items::container_kind_name(nearest->kind))};
}

std::optional<ActionPrompt> use_prompt(const ov_ecs::World& sim, std::uint32_t player,
                                       std::span<const ov_sim::view::PersonView> people,
                                       std::optional<ov_sim::view::ShownUseCache>& use,
                                       ov_sim::systems::items::UseTarget& target, DoorPromptScratch& doors) {
  std::optional<ActionPrompt> prompt;
  if (has_use_records(sim)) {
    if (!use) use.emplace();
    ov_sim::view::shown_use_target(target, sim, player, people, *use);
    prompt = action_prompt(target, sim, player);
  }
  // An empty prompt also comes from a target that has gone, such as loot already taken, so the
  // door and then the container still get their turn.
  if (!prompt) prompt = door_prompt(sim, player, doors);
  if (!prompt) prompt = container_prompt(sim, player, doors);
  return prompt;
}

bool touch_layout_in_use(ov_platform::input::InputDevice device, bool map_open) {
  return device == ov_platform::input::InputDevice::Touch && !map_open;
}

void fill_touch(play::hud::HudFrame& frame, const play::hud_layout::TouchState& touch, std::array<float, 2> layout,
                play::settings::TouchButtonSize size) {
  const float factor = play::hud_layout::size_factor(size);
  frame.touch = true;
  const play::hud_layout::Layout buttons = play::hud_layout::hud_layout(touch, layout[0], layout[1], factor);
  frame.touch_buttons.assign(buttons.all().begin(), buttons.all().end());
  // Resetting first clears the base and knob of an earlier touch; without an active one only the
  // radius is set, and the state stays at its default.
  frame.stick = {};
  frame.stick.radius = 56.0f * factor;
  if (touch.stick_active) {
    frame.stick.base = touch.stick_origin;
    frame.stick.knob = touch.knob;
    frame.stick.state = 1;
  }
}

void chat_open(play::hud::HudFrame& frame, bool touch) {
  frame.touch_buttons.clear();
  frame.stick.state = 2;
  // Clears a prompt already in the frame, so one set after this call would show over the open
  // chat.
  frame.prompt.reset();
  frame.chat_on_touch = touch;
}

}  // namespace ov_app::game
