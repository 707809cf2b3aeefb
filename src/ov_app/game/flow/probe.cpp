#include "ov_app/game/flow/probe.hpp"

#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/flow/probe_commands.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/hud_step.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_app/hud/rows.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/voice/chat.hpp"
#include "ov_base/log.hpp"
#include "ov_base/mat4.hpp"
#include "ov_devices/voice.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/items/fixtures.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/view/indoor_people.hpp"
#include "ov_sim/view/law.hpp"
#include "ov_sim/world_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace ov_app::play::probe {

namespace {

// How far the probe looks for solids and counts beings, metres.
constexpr double kWallReach = 3.0;
constexpr double kCountReach = 40.0;
// How far it looks for a horse, a boat and a foe, and for loot about a kill, metres.
constexpr double kHorseReach = 80.0;
constexpr double kBoatReach = 60.0;
constexpr double kFoeReach = 60.0;
constexpr double kLootReach = 3.0;
constexpr double kDoorReach = 30.0;  // also for household containers
constexpr double kDoorway = 1.0;     // a person this near a door stands in its doorway
// The most foes the `foes` field lists.
constexpr std::size_t kMostFoes = 6;
// Seconds of play between two lines that say the same.
constexpr double kPeriod = 0.5;

constexpr std::array<std::string_view, 23> kPromptNames = {
    "Mount",  "Dismount", "RidingBehind", "RideBehind", "OpenDoor",  "ShutDoor",    "Locked",  "Barred",
    "LookIn", "PickUp",   "Pick",         "Trade",      "OpenChest", "NoticeBoard", "TalkTo",  "Revive",
    "Scroll", "OpenSack", "TakeUpSack",   "Kiss",       "BoardBoat", "GoAshore",    "NoShore",
};
static_assert(kPromptNames.size() == static_cast<std::size_t>(hud::ActionPrompt::Kind::NoShore) + 1,
              "one name per prompt kind");

// The climb moves by the view's `climb_state`, in `ClimbMove`'s order.
constexpr std::array<std::string_view, 4> kClimbNames = {"Vault", "Mantle", "Ladder", "WallClimb"};

// The last foe the knight slew, as the probe saw it fall.
struct Kill {
  std::string kind;
  std::uint32_t id = 0;
  double x = 0.0;
  double z = 0.0;
};

// The probe's memory in the play world: the time since the last line and the line's changing parts, what the
// knight did that no single frame shows (his kills, the last words said to him), the kinds of the foes last
// seen (a slain foe is gone from the views by the time its event is read).
struct ProbeState {
  bool on = std::getenv("OV_PROBE") != nullptr;
  double since = 0.0;         // seconds of play since the last line
  std::string last_changing;  // the prompt, feed, screen and knight's fields of the last line
  std::vector<ov_sim::ground::Solid> solids;
  std::uint32_t kills = 0;
  std::optional<Kill> last_kill;
  std::string said = "none";
  std::uint64_t blows = 0;          // the blows landed on foes that the frames' events told, by anyone
  std::string last_blow = "none";   // the last of them: "<attacker> <foe> <damage>"
  // Of the last blow's foe, its health on this screen in the frame before the blow was told and the least it
  // showed from then on: a wolf struck below its share breaks off and is whole again once home, sooner than a
  // slow game's lines come, so a line's health alone may never show the blow's fall.
  std::uint32_t blow_foe = 0;
  double blow_before = std::numeric_limits<double>::quiet_NaN();
  double blow_least = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::pair<std::uint32_t, double>> foe_health;  // (id, health) of the foes in the last frame's views
  std::uint64_t felled = 0;         // the foes slain that the frames' events told, by anyone
  std::string last_felled = "none";  // the last of them: "<attacker> <foe>"
  std::vector<std::pair<std::uint32_t, std::uint8_t>> foe_kinds;  // (id, kind) of the foes in the last views
  // The use key's prompt as the frame shows it, worded from the world this frame's ticks left: the HUD's own
  // field is written later in the frame, by the render step, so read from here it was a frame old (at two
  // frames a second half a second of rowing, when the line said "No shore near" under "E Go ashore").
  std::optional<hud::ActionPrompt> prompt;
  std::optional<ov_ecs::WorldId> prompt_world;  // the simulation world the caches below were made for
  std::optional<ov_sim::view::ShownUseCache> use;
  ov_sim::systems::items::UseTarget target;
  game::DoorPromptScratch doors;
};

// Words the use key's prompt into `state` as the HUD's frame step will word it this frame: none while the
// chat is open, as the chat hides it.
void word_prompt(ProbeState& state, const GameState& game, const sim_host::SimHost& host) {
  const ov_ecs::World& sim = host.sim.world;
  if (state.prompt_world != sim.id()) {
    state.use.reset();
    state.target = {};
    state.prompt_world = sim.id();
  }
  state.prompt = game::use_prompt(sim, host.player, host.current.people, state.use, state.target, state.doors);
  if (game.controls.chat.open) state.prompt.reset();
}

// Whether a solid stands where the knight's body is, between his feet and 1.8 m above them.
bool meets_body(const ov_sim::ground::Solid& solid, const ov_sim::view::EntityView& me) {
  return solid.top >= me.pos[1] && solid.base <= me.pos[1] + 1.8;
}

std::string prompt_text(const std::optional<hud::ActionPrompt>& prompt) {
  if (!prompt) return "none";
  const auto kind = static_cast<std::size_t>(prompt->kind);
  std::string out(kind < kPromptNames.size() ? kPromptNames[kind] : std::string_view("?"));
  if (!prompt->name.empty()) out += " " + prompt->name;
  return out;
}

std::string wall_text(const ov_sim::view::EntityView& me, const ov_sim::Simulation& sim,
                      std::vector<ov_sim::ground::Solid>& solids) {
  const auto* ground = sim.world.get_resource<ov_sim::ground::Ground>();
  if (ground == nullptr || !ground->access) return "none";
  ground->access->solids_near(me.pos[0], me.pos[2], me.radius + kWallReach, solids);
  double nearest = std::numeric_limits<double>::infinity();
  for (const ov_sim::ground::Solid& solid : solids) {
    if (!meets_body(solid, me)) continue;
    const double gap = std::hypot(solid.x - me.pos[0], solid.z - me.pos[2]) - solid.radius - me.radius;
    nearest = std::min(nearest, gap);
  }
  return std::isfinite(nearest) ? fmt::format("{:.2f}", std::max(nearest, 0.0)) : std::string("none");
}

const ov_realm::Realm* realm_of(const sim_host::SimHost& host) {
  const auto* realm = host.sim.world.get_resource<ov_sim::world_data::Realm>();
  return realm != nullptr && *realm ? realm->realm.get() : nullptr;
}

// Where the person of realm index `index` is: its view while it is shown, else the people's own record (a
// person at its spot indoors is not shown); with the room it is in (the building within its place), or none. On
// a replica, which keeps no townsfolk, only the shown are known, each in the room his view stands him in.
struct Whereabouts {
  double x = 0.0;
  double z = 0.0;
  std::optional<std::int32_t> room;
};
std::optional<Whereabouts> person_at(const sim_host::SimHost& host, std::uint32_t index) {
  const std::optional<std::uint32_t> building =
      ov_sim::view::person_building(host.sim.world, host.current.people, index);
  const std::optional<std::int32_t> room =
      building ? std::optional(static_cast<std::int32_t>(*building & 0x7ff)) : std::nullopt;
  for (const ov_sim::view::PersonView& person : host.current.people) {
    if (person.realm_index == index) return Whereabouts{person.x, person.z, room};
  }
  const auto* people = host.sim.world.get_resource<ov_sim::systems::people::People>();
  const std::optional<std::size_t> slot = people != nullptr ? people->find(index) : std::nullopt;
  if (!slot) return std::nullopt;
  const ov_sim::systems::people::Person& record = people->persons[*slot];
  return Whereabouts{record.x, record.z, room};
}

// The keeper of the first stall out of doors (a trade site in no building), where the people's view has him.
std::string keeper_text(const sim_host::SimHost& host) {
  const auto* trade = host.sim.world.get_resource<ov_sim::systems::trade::sites::TradeData>();
  if (trade == nullptr || !trade->tables) return "none";
  for (const auto& site : trade->tables->sites) {
    if (site.building) continue;
    for (const ov_sim::view::PersonView& person : host.current.people) {
      if (person.realm_index == site.keeper) return fmt::format("{:.2f} {:.2f} {}", person.x, person.z, site.keeper);
    }
  }
  return "none";
}

// One `site` field for each trade site with a label, in the sites' order.
std::string sites_text(const sim_host::SimHost& host) {
  const auto* trade = host.sim.world.get_resource<ov_sim::systems::trade::sites::TradeData>();
  const ov_realm::Realm* realm = realm_of(host);
  if (trade == nullptr || !trade->tables || realm == nullptr) return {};
  std::string out;
  for (const auto& site : trade->tables->sites) {
    if (site.name == 0 || site.name >= realm->strings.size()) continue;
    out += fmt::format(" | site {} ", realm->strings[site.name]);
    const std::optional<Whereabouts> at = person_at(host, site.keeper);
    if (!at) {
      out += "none";
      continue;
    }
    out += fmt::format("{:.2f} {:.2f} {} ", at->x, at->z, site.keeper);
    out += at->room ? fmt::format("in {}", *at->room) : std::string("out");
  }
  return out;
}

// The digit that picks the talk's trade reply while the talk panel shows one, "none" otherwise.
std::string trade_reply_text(const GameState& game) {
  namespace panels = ui::screens::panels;
  const panels::PanelState& shown = game.play.hud.panels;
  if (shown.top() != panels::kTalk) return "none";
  for (std::size_t i = 0; i < shown.model.rows.size() && i < 9; ++i) {
    const panels::PanelCommand& c = shown.model.rows[i].command;
    if (c.kind == panels::CommandKind::Ask && c.a == 0) return std::to_string(i + 1);
  }
  return "none";
}

// The realm index of the person he talks with while the talk panel shows, "none" otherwise.
std::string talk_text(const GameState& game) {
  const ui::screens::panels::PanelState& shown = game.play.hud.panels;
  if (shown.top() != ui::screens::panels::kTalk || shown.talking == 0) return "none";
  return std::to_string(shown.partner);
}

// The wares the shop panel offers him to buy while it shows (rows of a buy command that are not dimmed), each
// "<digit>:<price note>:<name>", by digit; "none" otherwise.
std::string wares_text(const GameState& game) {
  namespace panels = ui::screens::panels;
  const panels::PanelState& shown = game.play.hud.panels;
  if (shown.top() != panels::kShop) return "none";
  std::string out;
  for (std::size_t i = 0; i < shown.model.rows.size() && i < 9; ++i) {
    const panels::PanelRow& row = shown.model.rows[i];
    if (row.command.kind != panels::CommandKind::Buy || !row.acts || row.dimmed) continue;
    if (!out.empty()) out += ", ";
    out += fmt::format("{}:{}:{}", i + 1, row.note, row.title);
  }
  return out.empty() ? std::string("none") : out;
}

// The knight's looks as the account service keeps them (their code), "none" without looks.
std::string looks_text(const sim_host::SimHost& host) {
  const std::optional<ov_rules::looks::Looks> looks = ov_sim::looks_of(host.sim.world, host.player);
  if (!looks) return "none";
  const ov_rules::looks::LooksCode code = ov_rules::looks::looks_code(*looks);
  return std::string(ov_rules::looks::looks_code_str(code));
}

// The online game's code as its Welcome gave it (what a second player types to join), "none" offline.
std::string online_text(const GameState& game) {
  const online::game::OnlineState* state = game.online.state.get();
  if (state == nullptr || !state->welcome || game.online.panel.code.empty()) return "none";
  return game.online.panel.code;
}

// Whether the knight's body can go straight from where he stands to within a metre of (x, z): no solid of his
// height meets the way, looked at every half metre.
bool straight_way(const ov_sim::Simulation& sim, const ov_sim::view::EntityView& me, double x, double z,
                  std::vector<ov_sim::ground::Solid>& solids) {
  const auto* ground = sim.world.get_resource<ov_sim::ground::Ground>();
  if (ground == nullptr || !ground->access) return true;
  const double dx = x - me.pos[0], dz = z - me.pos[2];
  const double length = std::hypot(dx, dz) - 1.0;
  for (double along = 0.5; along < length; along += 0.5) {
    const double t = along / (length + 1.0);
    ground->access->solids_near(me.pos[0] + dx * t, me.pos[2] + dz * t, me.radius, solids);
    for (const ov_sim::ground::Solid& solid : solids) {
      if (meets_body(solid, me)) return false;
    }
  }
  return true;
}

// The room the simulation finds the knight in, with how far the interiors draw it from inside.
std::string indoors_text(const GameState& game, const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  const auto* ground = host.sim.world.get_resource<ov_sim::ground::Ground>();
  if (ground == nullptr || !ground->access) return "none";
  const std::optional<ov_sim::ground::RoomHit> hit = ground->access->room_at(me.pos[0], me.pos[1], me.pos[2]);
  if (!hit) return "none";
  const auto* interiors = game.play_world.get_resource<interiors::Interiors>();
  std::string out =
      fmt::format("{} {} lit {:.2f}", hit->room, hit->floor, interiors != nullptr ? interiors->indoor_weight : 0.0f);
  const ov_realm::Realm* realm = realm_of(host);
  const std::uint32_t place = hit->room >> 11, number = hit->room & 0x7ff;
  if (realm != nullptr && place < realm->places.size() && number < realm->places[place].building_count) {
    const ov_realm::RealmBuilding& building = realm->buildings[realm->places[place].first_building + number];
    out += fmt::format(" {}", realm->text(building.kind));
    if (building.label != 0) out += fmt::format(" {}", realm->text(building.label));
  }
  return out;
}

std::string pack_text(const ov_sim::fighting::Gear* gear) {
  if (gear == nullptr) return "0 0";
  std::uint32_t places = 0, things = 0;
  for (const ov_rules::items::ItemStack& stack : gear->bag) {
    if (stack.is_empty()) continue;
    ++places;
    things += stack.count;
  }
  return fmt::format("{} {}", places, things);
}

std::string_view kind_name(std::uint8_t kind) {
  switch (kind) {
    case ov_sim::components::kKindPlayer:
      return "knight";
    case ov_sim::components::kKindPerson:
      return "person";
    case ov_sim::components::kKindSkeleton:
      return "skeleton";
    case ov_sim::components::kKindHorse:
      return "horse";
    case ov_sim::components::kKindFighter:
      return "fighter";
    case ov_sim::components::kKindWolf:
      return "wolf";
    case ov_sim::components::kKindBear:
      return "bear";
    default:
      return "being";
  }
}

bool foe_kind(std::uint8_t kind) {
  return kind == ov_sim::components::kKindSkeleton || kind == ov_sim::components::kKindWolf ||
         kind == ov_sim::components::kKindBear;
}

double ground_distance(const std::array<double, 3>& a, double x, double z) { return std::hypot(x - a[0], z - a[2]); }

// The door within `reach` of (x, y, z) whose middle lies nearest (x, z) on the ground, an entrance when
// `entrance` is set; none without the world's ground.
std::optional<ov_sim::systems::items::Door> nearest_door(const sim_host::SimHost& host, double x, double y, double z,
                                                         double reach, bool entrance = false) {
  const auto* ground = host.sim.world.get_resource<ov_sim::ground::Ground>();
  if (ground == nullptr || !ground->access) return std::nullopt;
  std::vector<ov_sim::ground::DoorHit> hits;
  ground->access->doors_near(x, y, z, reach, hits);
  std::optional<ov_sim::systems::items::Door> best;
  double best_d = std::numeric_limits<double>::infinity();
  for (const ov_sim::ground::DoorHit& hit : hits) {
    if (entrance && !hit.entrance) continue;
    const ov_sim::systems::items::Door door = ov_sim::systems::items::door_of(hit);
    const double d = std::hypot(door.x - x, door.z - z);
    if (d < best_d) best = door, best_d = d;
  }
  return best;
}

std::string horse_text(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  const ov_sim::view::EntityView* best = nullptr;
  double best_d = kHorseReach;
  for (const ov_sim::view::EntityView& v : host.current.entities) {
    if (v.kind != ov_sim::components::kKindHorse || (v.partner != 0 && v.partner != me.id)) continue;
    const double d = ground_distance(me.pos, v.pos[0], v.pos[2]);
    if (d <= best_d) {
      best = &v;
      best_d = d;
    }
  }
  if (best == nullptr) return "none";
  return fmt::format("{:.2f} {:.2f} {:.3f} {}", best->pos[0], best->pos[2], best->heading, best->id);
}

std::string mounted_text(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  if (me.partner == 0) return "none";
  const ov_sim::view::EntityView* horse = ov_sim::view::find_view(host.current.entities, me.partner);
  if (horse == nullptr) return fmt::format("{}", me.partner);
  return fmt::format("{} {:.2f} {:.2f} {:.3f}", me.partner, horse->pos[0], horse->pos[2], horse->heading);
}

std::string boat_text(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  const ov_sim::view::BoatView* best = nullptr;
  double best_d = kBoatReach;
  for (const ov_sim::view::BoatView& boat : host.current.boats) {
    const double d = ground_distance(me.pos, boat.pos[0], boat.pos[2]);
    if (d <= best_d) {
      best = &boat;
      best_d = d;
    }
  }
  if (best == nullptr) return "none";
  return fmt::format("{} {:.2f} {:.2f} {:.3f} {}", best->index, best->pos[0], best->pos[2], best->heading,
                     best->seats[0]);
}

std::string aboard_text(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  if (me.aboard == 0) return "none";
  for (const ov_sim::view::BoatView& boat : host.current.boats) {
    if (boat.index == me.aboard_id) {
      return fmt::format("{} {} {:.2f} {:.2f}", me.aboard_id, me.aboard_b, boat.pos[0], boat.pos[2]);
    }
  }
  return fmt::format("{} {}", me.aboard_id, me.aboard_b);
}

std::string climbing_text(const ov_sim::view::EntityView& me) {
  if (me.climb_state >= kClimbNames.size()) return "none";
  return fmt::format("{} {:.2f}", kClimbNames[me.climb_state], me.climb_progress);
}

// The nearest living foe within 60 m, or null.
const ov_sim::view::EntityView* nearest_foe(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  const ov_sim::view::EntityView* best = nullptr;
  double best_d = kFoeReach;
  for (const ov_sim::view::EntityView& v : host.current.entities) {
    if (!foe_kind(v.kind) || !(v.health[0] > 0.0)) continue;
    const double d = ground_distance(me.pos, v.pos[0], v.pos[2]);
    if (d <= best_d) {
      best = &v;
      best_d = d;
    }
  }
  return best;
}

std::string foe_text(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  const ov_sim::view::EntityView* foe = nearest_foe(host, me);
  if (foe == nullptr) return "none";
  return fmt::format("{} {} {:.2f} {:.2f} {:.1f} {:.1f}", kind_name(foe->kind), foe->id, foe->pos[0], foe->pos[2],
                     foe->health[0], foe->health[1]);
}

// The living foes within 60 m, nearest first, at most six: "kind id x z health" each, comma-separated.
std::string foes_text(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  std::vector<std::pair<double, const ov_sim::view::EntityView*>> near;
  for (const ov_sim::view::EntityView& v : host.current.entities) {
    if (!foe_kind(v.kind) || !(v.health[0] > 0.0)) continue;
    const double d = ground_distance(me.pos, v.pos[0], v.pos[2]);
    if (d <= kFoeReach) near.emplace_back(d, &v);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (std::size_t i = 0; i < near.size() && i < kMostFoes; ++i) {
    const ov_sim::view::EntityView& v = *near[i].second;
    if (!out.empty()) out += ", ";
    out += fmt::format("{} {} {:.2f} {:.2f} {:.1f}", kind_name(v.kind), v.id, v.pos[0], v.pos[2], v.health[0]);
  }
  return out.empty() ? std::string("none") : out;
}

std::string loot_text(const sim_host::SimHost& host, const std::optional<Kill>& kill) {
  if (!kill) return "none";
  std::string out;
  for (const ov_sim::view::LootView& loot : host.current.loot) {
    if (std::hypot(loot.x - kill->x, loot.z - kill->z) > kLootReach) continue;
    if (!out.empty()) out += ",";
    const std::string_view name =
        ov_rules::items::is_item_kind(loot.kind) ? ov_rules::items::item_def(loot.kind).key : std::string_view("?");
    out += fmt::format("{}x{}", name, loot.count);
  }
  return out.empty() ? std::string("none") : out;
}

std::string law_text(const GameState& game, const sim_host::SimHost& host) {
  // Online the replica's law holds none of his reports: they wait on the host, whose snapshots count them.
  const std::size_t reports = ov_sim::view::reports_waiting(host.sim.world, host.player);
  double wanted = 0.0;
  std::string demand = "none";
  std::string cell = "none";
  if (const auto& view = game.play.hud.status.law) {
    for (const auto& town : view->wanted) wanted += town.bounty;
    if (view->demand_by) {
      demand = fmt::format("{} {} {}", view->demand_fine, view->demand_affordable ? "affordable" : "short",
                           *view->demand_by);
    }
    if (view->cell_label) {
      cell = view->cell_escort      ? std::string("led")
             : view->cell_door_open ? std::string("open")
                                    : fmt::format("{:.1f} {}", view->cell_hours_left,
                                                  view->cell_asleep ? "asleep" : "awake");
    }
  }
  return fmt::format("reports {} wanted {} demand {} cell {}", reports, wanted, demand, cell);
}

// The guard or watchman in the people's view within 100 m likeliest to come to the knight: x, z, his realm index
// and name, and for one indoors the entrance nearest him ("indoors door x z nx nz"). The wardens of a gate hold
// it and are left out; of the rest one of a town that wants the knight comes first (the watch of another town
// does not know him), then one out of doors and clear of a doorway (indoors he sees only his room, and from a
// doorway, on his house's wall, not the street), then one with no solid between him and the knight ("in sight"
// after his name), then one walking his round, then the nearest.
std::string guard_text(const GameState& game, const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  const auto* data = host.sim.world.get_resource<ov_sim::world_data::Realm>();
  if (data == nullptr || !data->realm) return "none";
  const ov_realm::Realm& realm = *data->realm;
  const auto* law = host.sim.world.get_resource<ov_sim::systems::law::Law>();
  const auto warden = [law](std::uint32_t person) {
    return law != nullptr && std::ranges::any_of(*law->gate_wardens, [person](const auto& gate) {
             return std::ranges::find(gate.guards, person) != gate.guards.end();
           });
  };
  std::vector<std::uint32_t> wanted_in;
  if (const auto& standing = game.play.hud.status.law) {
    for (const auto& town : standing->wanted) wanted_in.push_back(town.town);
  }
  // One who stands in a doorway stands on his house's wall, from where the street is out of his sight.
  const auto in_doorway = [&](const ov_sim::view::PersonView& person) {
    const auto door = nearest_door(host, person.x, me.pos[1], person.z, kDoorway);
    return door && std::hypot(door->x - person.x, door->z - person.z) < kDoorway;
  };
  const ov_sim::view::PersonView* best = nullptr;
  bool best_indoors = false;
  // Knows him, out of doors and clear of a doorway, in sight of him (no solid between: one behind a wall does
  // not see him), walking, minus the distance.
  std::vector<ov_sim::ground::Solid> solids;
  bool best_sees = false;
  std::tuple<bool, bool, bool, bool, double> best_rank{false, false, false, false, -100.0};
  for (const ov_sim::view::PersonView& person : host.current.people) {
    if (person.realm_index >= realm.persons.size()) continue;
    const ov_realm::RealmPerson& p = realm.persons[person.realm_index];
    const std::string_view role = realm.text(p.role);
    if ((role != "guard" && role != "watchman") || warden(person.realm_index)) continue;
    const double d = std::hypot(person.x - me.pos[0], person.z - me.pos[2]);
    if (d > 100.0) continue;
    const std::optional<Whereabouts> where = person_at(host, person.realm_index);
    const bool indoors = where && where->room;
    const bool sees = straight_way(host.sim, me, person.x, person.z, solids);
    const std::tuple<bool, bool, bool, bool, double> rank{std::ranges::find(wanted_in, p.place) != wanted_in.end(),
                                                          !indoors && !in_doorway(person), sees, person.walk != 0.0,
                                                          -d};
    if (best == nullptr || rank > best_rank) best = &person, best_rank = rank, best_indoors = indoors, best_sees = sees;
  }
  if (best == nullptr) return "none";
  std::string out = fmt::format("{:.2f} {:.2f} {} {}", best->x, best->z, best->realm_index,
                                realm.text(realm.persons[best->realm_index].name));
  if (best_sees) out += " in sight";
  // Indoors he sees only his room: the way to him is the entrance nearest him, with its outward normal.
  if (best_indoors) {
    out += " indoors";
    if (const auto door = nearest_door(host, best->x, me.pos[1], best->z, kDoorReach, true)) {
      out += fmt::format(" door {:.2f} {:.2f} {:.2f} {:.2f}", door->x, door->z, door->nx, door->nz);
    }
  }
  return out;
}

std::string life_text(std::uint8_t state) {
  if (state == ov_sim::view::kNoPart || state < ov_sim::fighting::kCombatDown) return "alive";
  if (state == ov_sim::fighting::kCombatFallen) return "fallenAway";
  return state == ov_sim::fighting::kCombatDown ? "down" : "fallen";
}

std::string sack_text(const sim_host::SimHost& host) {
  const auto* sacks = host.sim.world.get_resource<ov_sim::belongings::Sacks>();
  if (sacks == nullptr) return "none";
  for (auto it = sacks->list.rbegin(); it != sacks->list.rend(); ++it) {
    if (it->loot_id == 0 || it->holder != 0) continue;
    std::uint32_t things = 0;
    for (const ov_rules::items::ItemStack& stack : it->items) things += stack.count;
    return fmt::format("{:.2f} {:.2f} {} {}", it->x, it->z, it->coins, things);
  }
  return "none";
}

// The nearest door within 30 m (and 1.6 m of his height): its id, where it stands, its outward normal, whether
// the simulation holds it open, and its locking.
std::string door_text(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  const std::optional<ov_sim::systems::items::Door> best =
      nearest_door(host, me.pos[0], me.pos[1], me.pos[2], kDoorReach);
  if (!best) return "none";
  const auto* open = host.sim.world.get_resource<ov_sim::ground::OpenDoors>();
  return fmt::format("{} {:.2f} {:.2f} {:.2f} {:.2f} {} {}", best->id, best->x, best->z, best->nx, best->nz,
                     open != nullptr && open->ids.contains(best->id) ? "open" : "shut", best->locking);
}

// The nearest household container within 30 m: its kind, where it stands and its building code.
std::string chest_text(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  const auto* ground = host.sim.world.get_resource<ov_sim::ground::Ground>();
  if (ground == nullptr || !ground->access) return "none";
  std::vector<ov_sim::ground::Chest> chests;
  ground->access->chests_near(me.pos[0], me.pos[1], me.pos[2], kDoorReach, chests);
  std::optional<ov_sim::systems::items::Container> best;
  double best_d = std::numeric_limits<double>::infinity();
  for (const ov_sim::ground::Chest& chest : chests) {
    const std::optional<ov_sim::systems::items::Container> c = ov_sim::systems::items::container_of(chest);
    if (!c) continue;
    const double d = ground_distance(me.pos, c->x, c->z);
    if (d < best_d) {
      best = c;
      best_d = d;
    }
  }
  if (!best) return "none";
  // Who is at home: the persons indoors in the chest's building, whom one who walks in sees. Online those the
  // host's people records stand in its rooms, and those who live there whom no record shows: the host sends none
  // idle at his spot, and such a one may sit at home.
  std::size_t home = 0;
  if (best->place_code >= 0) {
    const auto code = static_cast<std::uint32_t>(best->place_code);
    home = ov_sim::view::persons_in_building(host.sim.world, host.current.people, code) +
           ov_sim::view::unseen_householders(host.sim.world, host.current.people, code);
  }
  return fmt::format("{} {:.2f} {:.2f} {} home {}", ov_sim::systems::items::container_kind_name(best->kind), best->x,
                     best->z, best->place_code, home);
}

// The realm's foe camp nearest the knight: where it lies and its name.
std::string camp_text(const sim_host::SimHost& host, const ov_sim::view::EntityView& me) {
  const ov_realm::Realm* realm = realm_of(host);
  if (realm == nullptr) return "none";
  const ov_realm::CampSite* best = nullptr;
  double best_d = std::numeric_limits<double>::infinity();
  for (const ov_realm::CampSite& camp : realm->camp_sites) {
    const double d = ground_distance(me.pos, camp.position.x, camp.position.z);
    if (d < best_d) {
      best = &camp;
      best_d = d;
    }
  }
  if (best == nullptr) return "none";
  std::string out = fmt::format("{:.2f} {:.2f}", best->position.x, best->position.z);
  if (best->name != 0) out += fmt::format(" {}", realm->text(best->name));
  return out;
}

// Where the fallen screen says he will wake, with the wake point his fall chose; "none" while it says nothing.
std::string wakes_text(const GameState& game, const sim_host::SimHost& host) {
  const std::optional<std::string>& place = game.play.hud.wake_place;
  if (!place) return "none";
  const auto knight = ov_sim::find_entity(host.sim.world, host.player);
  const auto* mortal = knight ? knight->get<ov_sim::belongings::Mortal>() : nullptr;
  if (mortal == nullptr || !mortal->death) return *place;
  return fmt::format("{} at {:.2f} {:.2f}", *place, mortal->death->x, mortal->death->z);
}

// The knight's fields that a step waits on: a line goes out as soon as one of them changes.
std::string knight_state(const GameState& game, const sim_host::SimHost& host, const ProbeState& state) {
  const ov_sim::view::EntityView& me = game.play.shown_view;
  const auto* ground = host.sim.world.get_resource<ov_sim::ground::Ground>();
  const bool inside =
      ground != nullptr && ground->access && ground->access->room_at(me.pos[0], me.pos[1], me.pos[2]).has_value();
  const auto knight = ov_sim::find_entity(host.sim.world, host.player);
  const auto* gear = knight ? knight->get<ov_sim::fighting::Gear>() : nullptr;
  // Of the nearest foe its id and health (a blow's answer), not where it runs.
  const ov_sim::view::EntityView* foe = nearest_foe(host, me);
  return fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{:.0f}|{}", inside, me.partner, me.aboard, me.climb_state,
                     me.combat_b17, life_text(me.state), state.kills, state.said, law_text(game, host),
                     door_text(host, me), gear != nullptr ? gear->gold : 0, me.health[0],
                     foe != nullptr ? fmt::format("{} {:.1f}", foe->id, foe->health[0]) : std::string("none"));
}

// The frame's events the probe keeps: the foes the knight slew and the lines said to him.
void take_events(GameState& game, const sim_host::SimHost& host, ProbeState& state) {
  const ov_realm::Realm* realm = realm_of(host);
  for (const ov_sim::events::Event& event : game.play.frame_events) {
    if (const auto* slain = event.get<ov_sim::systems::combat::FoeSlain>()) {
      // Anyone's, as the blows; the knight's own are his kills.
      ++state.felled;
      state.last_felled = fmt::format("{} {}", slain->attacker, slain->foe);
      if (slain->attacker != host.player) continue;
      ++state.kills;
      std::string kind = "foe";
      for (const auto& [id, code] : state.foe_kinds) {
        if (id == slain->foe) kind = kind_name(code);
      }
      state.last_kill = Kill{std::move(kind), slain->foe, slain->x, slain->z};
    } else if (const auto* call = event.get<ov_sim::events::PersonCall>()) {
      if (!call->text || call->body != host.player) continue;
      std::string name = "someone";
      if (realm != nullptr && call->speaker < realm->persons.size()) {
        name = realm->text(realm->persons[call->speaker].name);
      }
      state.said = fmt::format("{} #{}: {}", name, call->speaker, *call->text);
    } else if (const auto* blow = event.get<ov_sim::systems::combat::BlowLanded>()) {
      // Anyone's: online, a member's blow reaches the others' games in the snapshot's events.
      ++state.blows;
      state.last_blow = fmt::format("{} {} {:.1f}", blow->attacker, blow->target, blow->damage);
      state.blow_foe = blow->target;
      state.blow_before = std::numeric_limits<double>::quiet_NaN();
      state.blow_least = std::numeric_limits<double>::quiet_NaN();
      for (const auto& [id, health] : state.foe_health) {
        if (id == blow->target) state.blow_before = state.blow_least = health;
      }
    }
  }
  state.foe_kinds.clear();
  state.foe_health.clear();
  for (const ov_sim::view::EntityView& v : host.current.entities) {
    if (!foe_kind(v.kind)) continue;
    state.foe_kinds.emplace_back(v.id, v.kind);
    state.foe_health.emplace_back(v.id, v.health[0]);
    if (state.blows != 0 && v.id == state.blow_foe && !(v.health[0] >= state.blow_least)) {
      state.blow_least = v.health[0];
    }
  }
}

}  // namespace

std::string probe_line(const GameState& game, const sim_host::SimHost& host) {
  const PlayState& play = game.play;
  const ov_sim::view::EntityView& me = play.shown_view;
  std::vector<ov_sim::ground::Solid> solids;
  std::size_t people = 0, wild = 0;
  const auto near = [&](double x, double z) { return std::hypot(x - me.pos[0], z - me.pos[2]) <= kCountReach; };
  // Whom a play-through walks up to: the nearest person standing still (one on his way heeds no one) with a
  // straight way to him (no solid between), else the nearest standing one, else the nearest.
  const ov_sim::view::PersonView* nearest = nullptr;
  double nearest_d = std::numeric_limits<double>::infinity();
  int nearest_rank = -1;
  for (const ov_sim::view::PersonView& person : host.current.people) {
    people += near(person.x, person.z) ? 1 : 0;
    const double d = std::hypot(person.x - me.pos[0], person.z - me.pos[2]);
    const bool standing = person.walk == 0.0;
    int rank = standing ? 1 : 0;
    if (standing && rank + 1 >= nearest_rank && d <= kCountReach &&
        straight_way(host.sim, me, person.x, person.z, solids)) {
      rank = 2;
    }
    if (rank > nearest_rank || (rank == nearest_rank && d < nearest_d)) {
      nearest = &person;
      nearest_d = d;
      nearest_rank = rank;
    }
  }
  const std::string person = nearest == nullptr
                                 ? std::string("none")
                                 : fmt::format("{:.2f} {:.2f} {}", nearest->x, nearest->z, nearest->realm_index);
  for (const ov_sim::view::WildView& animal : host.current.wildlife) wild += near(animal.pos[0], animal.pos[2]) ? 1 : 0;
  const std::vector<hud::feed::FeedLine>& lines = play.hud.feed.lines;
  const ProbeState* state = game.play_world.get_resource<ProbeState>();
  const ProbeState none;
  const ProbeState& kept = state != nullptr ? *state : none;
  const ov_sim::fighting::Gear* gear = nullptr;
  if (const auto knight = ov_sim::find_entity(host.sim.world, host.player))
    gear = knight->get<ov_sim::fighting::Gear>();
  const std::string slain = kept.last_kill ? fmt::format("{} {} {:.2f} {:.2f}", kept.last_kill->kind,
                                                         kept.last_kill->id, kept.last_kill->x, kept.last_kill->z)
                                           : std::string("none");
  return fmt::format(
      "probe: at {:.2f} {:.2f} {:.2f} facing {:.3f} | day {:.4f} | prompt {} | wall {} | people {} | "
      "person {} | keeper {} | reply {} | talk {} | wares {} | wild {} | looks {} | {} | online {} | indoors {} | door {} | "
      "chest {} | "
      "gold {} | pack {} | sword {} | health {:.1f} {:.1f} | horse {} | mounted {} | boat {} | aboard {} | "
      "climbing {} | camp {} | foe {} | foes {} | kills {} | slain {} | loot {} | law {} | said {} | guard {} | life {} | "
      "leaves "
      "{} | "
      "wakes {} | sack {}{} | feed {}",
      me.pos[0], me.pos[1], me.pos[2], me.heading, host.current.days,
      prompt_text(state != nullptr && state->on ? state->prompt : play.hud.frame.prompt),
      play.player_absent ? std::string("none") : wall_text(me, host.sim, solids), people, person, keeper_text(host),
      trade_reply_text(game), talk_text(game), wares_text(game), wild, looks_text(host),
      flow::screen_line(play.mode, play.pages.empty() ? std::nullopt : std::optional(play.pages.back())),
      online_text(game), indoors_text(game, host, me), door_text(host, me), chest_text(host, me),
      gear != nullptr ? gear->gold : 0, pack_text(gear), me.combat_b17 != 0 ? "sheathed" : "drawn", me.health[0],
      me.health[1], horse_text(host, me), mounted_text(host, me), boat_text(host, me), aboard_text(host, me),
      climbing_text(me), camp_text(host, me), foe_text(host, me), foes_text(host, me), kept.kills, slain,
      loot_text(host, kept.last_kill), law_text(game, host), kept.said, guard_text(game, host, me),
      life_text(me.state), play.hud.pack_words.value_or("none"), wakes_text(game, host), sack_text(host), sites_text(host),
      lines.empty() ? std::string_view("none") : std::string_view(lines.back().text));
}

// The last blow's foe's health on this screen before the blow and the least since: " 56.0 14.9", "-" for one
// the screen did not show; nothing before the first blow.
std::string blow_health(const ProbeState& state) {
  if (state.blows == 0) return {};
  const auto shown = [](double health) { return std::isnan(health) ? std::string("-") : fmt::format("{:.1f}", health); };
  return fmt::format(" {} {}", shown(state.blow_before), shown(state.blow_least));
}

// Where the frame last drew the figure of being `id`, a metre over its feet, as a share of the picture across
// and down from its top left: "0.48 0.55" on the picture, "off 1.30 0.52" beside it, "behind" behind the
// camera; "no figure" while the figures presenter holds none for it and "no camera" before the first frame's
// camera. A step that takes a picture of a being waits for it on the picture.
std::string seen_text(const GameState& game, std::uint32_t id) {
  const auto* presented = game.play_world.get_resource<figures::Figures>();
  if (presented == nullptr) return "no figure";
  const auto entry = presented->figures.find(id);
  if (entry == presented->figures.end()) return "no figure";
  const auto* beast = std::get_if<std::unique_ptr<figures::BeastFigure>>(&entry->second.figure);
  if (beast == nullptr || *beast == nullptr) return "no figure";
  const auto* memo = game.play_world.get_resource<ov_app::game::CameraMemo>();
  if (memo == nullptr || !memo->view) return "no camera";
  const ov_anim::Vec3& p = (*beast)->position;
  const ov_render::Vec4 clip = ov_base::mat4_apply(memo->view->view_proj, {p.x, p.y + 1.0f, p.z, 1.0f});
  if (!(clip[3] > 0.0f)) return "behind";
  const double across = 0.5 + 0.5 * static_cast<double>(clip[0] / clip[3]);
  const double down = 0.5 - 0.5 * static_cast<double>(clip[1] / clip[3]);
  const bool on = across >= 0.0 && across <= 1.0 && down >= 0.0 && down <= 1.0;
  return fmt::format("{}{:.2f} {:.2f}", on ? "" : "off ", across, down);
}

std::string play_line(const GameState& game, const sim_host::SimHost& host) {
  const ov_ecs::World& world = host.sim.world;
  std::string waves = "waves none | run none";
  if (const auto* w = world.get_resource<ov_sim::WaveState>()) {
    const auto* run = world.get_resource<ov_sim::run::Run>();
    const std::string_view state = run == nullptr                                     ? "none"
                                   : !run->outcome                                    ? "on"
                                   : *run->outcome == ov_sim::run::Outcome::Victory ? "won"
                                                                                      : "lost";
    waves = fmt::format("waves {} {} alive {} to spawn {} next {:.1f} | run {} kills {}", w->wave,
                        w->in_wave ? "on" : "between", w->alive, w->to_spawn, w->next_wave_in, state,
                        run == nullptr ? 0 : run->kills);
  }
  const ov_sim::view::EntityView& me = game.play.shown_view;
  std::size_t foes = 0;
  const ov_sim::view::EntityView* beast = nullptr;
  double beast_d = std::numeric_limits<double>::infinity();
  for (const ov_sim::view::EntityView& e : host.current.entities) {
    if (!foe_kind(e.kind) || e.health[0] <= 0.0) continue;
    const double d = std::hypot(e.pos[0] - me.pos[0], e.pos[2] - me.pos[2]);
    if (d > kCountReach) continue;
    ++foes;
    if (d < beast_d) {
      beast = &e;
      beast_d = d;
    }
  }
  const std::string nearest = beast == nullptr ? std::string("none")
                                               : fmt::format("{} {} {:.1f}/{:.1f} at {:.2f}", beast->id, beast->kind,
                                                             beast->health[0], beast->health[1], beast_d);
  const voice::VoiceChat& chat = game.online.voice.chat;
  std::uint64_t played = 0;
  if (const auto& streams = game.sound.ends.chat) {
    for (std::size_t i = 0; i < voice::kSpeakerSlots && i < streams->size(); ++i) played += (*streams)[i].read.load();
  }
  std::string speaking;
  if (const auto* party = game.play_world.get_resource<party::Party>()) {
    for (const party::PartyMember& m : party->members) {
      if (!m.speaking) continue;
      if (!speaking.empty()) speaking += ", ";
      speaking += m.name;
    }
  }
  const hud::PauseState& pause = game.play.hud.pause;
  const std::string banner = pause.paused ? fmt::format("Paused by {}", pause.by) : std::string("none");
  const std::optional<hud_layout::Rect>& button = game.controls.resume_button;
  const std::string resume = button ? fmt::format("{:.0f} {:.0f}", button->x + button->width / 2,
                                                  button->y + button->height / 2)
                                    : std::string("none");
  const auto* kept = game.play_world.get_resource<ProbeState>();
  return fmt::format(
      "probe play: tick {} | me {} | {} | foes {} | beast {} | seen {} | blow {}{} #{} | felled {} #{} | voice sent {} "
      "heard {} played {} | speaking {} | banner {} | resume {}",
      host.current.tick, host.player, waves, foes, nearest,
      beast == nullptr ? std::string("none") : seen_text(game, beast->id),
      kept != nullptr ? kept->last_blow : std::string("none"), kept != nullptr ? blow_health(*kept) : std::string(),
      kept != nullptr ? kept->blows : 0,
      kept != nullptr ? kept->last_felled : std::string("none"), kept != nullptr ? kept->felled : 0, chat.frames_sent, chat.frames_heard, played / ov_platform::voice::kFrame,
      speaking.empty() ? std::string("none") : speaking, banner, resume);
}

void probe_frame(GameState& game, sim_host::SimHost& host, double dt) {
  ProbeState& state = game.play_world.init_resource<ProbeState>();
  if (!state.on || game.play.mode != AppMode::Play) return;
  // The frame's events are kept also while the knight has no view (the flow counts him absent in every frame
  // of a strike, when the blows that kill are struck); the line waits for his view.
  take_events(game, host, state);
  if (game.play.player_absent) return;
  commands::read_commands(game, host);
  word_prompt(state, game, host);
  state.since += dt;
  const std::vector<hud::feed::FeedLine>& lines = game.play.hud.feed.lines;
  std::string changing = prompt_text(state.prompt) + "|" +
                         (lines.empty() ? std::string() : lines.back().text) + "|" +
                         std::to_string(game.play.pages.size()) + "|" + knight_state(game, host, state);
  if (state.since < kPeriod && changing == state.last_changing) return;
  state.since = 0.0;
  state.last_changing = std::move(changing);
  ov_base::log(ov_base::LogLevel::Info, flow::kLogTarget, "{}", probe_line(game, host));
  ov_base::log(ov_base::LogLevel::Info, flow::kLogTarget, "{}", play_line(game, host));
}

}  // namespace ov_app::play::probe
