#include "ov_app/game/flow/probe.hpp"

#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/hud/rows.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/voice/chat.hpp"
#include "ov_base/log.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/law.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_platform/voice.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/law/view.hpp"
#include "ov_sim/world_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::probe {

namespace {

// How far the probe looks for solids and counts beings, metres.
constexpr double kWallReach = 3.0;
constexpr double kCountReach = 40.0;
// Seconds of play between two lines that say the same.
constexpr double kPeriod = 0.5;

constexpr std::array<std::string_view, 23> kPromptNames = {
    "Mount",   "Dismount",  "RidingBehind", "RideBehind", "OpenDoor",  "ShutDoor",   "Locked",  "Barred",
    "LookIn",  "PickUp",    "Pick",         "Trade",      "OpenChest", "NoticeBoard", "TalkTo", "Revive",
    "Scroll",  "OpenSack",  "TakeUpSack",   "Kiss",       "BoardBoat", "GoAshore",   "NoShore",
};
static_assert(kPromptNames.size() == static_cast<std::size_t>(hud::ActionPrompt::Kind::NoShore) + 1,
              "one name per prompt kind");

// What the probe keeps of the frames' events between its lines: the newest line a person said to the knight
// (a guard's words among them), how many foes his blows killed, and where he last woke after falling.
struct ProbeMemory {
  std::string said = "none";  // "<speaker's name>: <line>"
  std::uint32_t kills = 0;
  std::string woke = "none";  // "<place> <x> <z>"
};

// The probe's memory in the play world: the time since the last line and the line's changing parts.
struct ProbeState {
  bool on = std::getenv("OV_PROBE") != nullptr;
  double since = 0.0;         // seconds of play since the last line
  std::string last_changing;  // the prompt, feed and screen of the last line
  std::vector<ov_sim::ground::Solid> solids;
  ProbeMemory memory;
};

// How far the probe names foes and lists loot lying about, metres.
constexpr double kFoeReach = 40.0;
constexpr double kLootReach = 6.0;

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

std::string_view person_name(const ov_realm::Realm* realm, std::uint32_t person) {
  if (realm == nullptr || person >= realm->persons.size()) return "someone";
  const std::string_view name = realm->text(realm->persons[person].name);
  return name.empty() ? std::string_view("someone") : name;
}

// Takes what the probe remembers from the frame's events.
void remember(ProbeMemory& memory, const sim_host::SimHost& host) {
  const auto* held = host.sim.world.get_resource<ov_sim::world_data::Realm>();
  const ov_realm::Realm* realm = held != nullptr ? held->realm.get() : nullptr;
  for (const ov_sim::events::Event& event : host.events) {
    if (const auto* call = event.get<ov_sim::events::PersonCall>(); call && call->text && call->body == host.player) {
      memory.said = fmt::format("{}: {}", person_name(realm, call->speaker), *call->text);
    } else if (const auto* slain = event.get<ov_sim::systems::combat::FoeSlain>(); slain && slain->attacker == host.player) {
      ++memory.kills;
    } else if (const auto* woke = event.get<ov_sim::systems::acts::WokeUp>(); woke && woke->player == host.player) {
      memory.woke = fmt::format("{} {:.2f} {:.2f}", woke->place, woke->x, woke->z);
    }
  }
}

std::string_view foe_kind_name(std::uint8_t kind) {
  switch (kind) {
    case ov_sim::components::kKindSkeleton: return "skeleton";
    case ov_sim::components::kKindWolf: return "wolf";
    case ov_sim::components::kKindBear: return "bear";
    default: return "foe";
  }
}

// The knight's goods and his reckonings as the game holds them: his gold and the places of his pack that hold
// something; what he owes the watch, the fine a guard demands of him (by whom, and whether his gold covers it),
// whether the watch hunts him and whether he is held in a cell; the newest line said to him; the nearest living
// foe (its id, kind, health and distance), the foes he killed and the loot lying about him; his life state, and
// on the fallen screen what he leaves and where he wakes; his nearest sack and where he last woke.
std::string goods_text(const GameState& game, const sim_host::SimHost& host, const ProbeMemory& memory) {
  const ov_ecs::World& sim = host.sim.world;
  const ov_sim::view::EntityView& me = game.play.shown_view;
  std::string out;
  const auto entity = ov_sim::find_entity(sim, host.player);
  const auto* gear = entity ? entity->get<ov_sim::fighting::Gear>() : nullptr;
  const auto places = gear == nullptr ? 0 : std::count_if(gear->bag.begin(), gear->bag.end(), [](const auto& s) {
    return !s.is_empty();
  });
  fmt::format_to(std::back_inserter(out), " | gold {} | pack {}", gear == nullptr ? 0 : gear->gold, places);
  const std::optional<ov_sim::systems::law::view::LawView> law = ov_sim::systems::law::view::law_view(sim, host.player);
  double owed = 0.0;
  if (law) {
    for (const auto& town : law->wanted) owed += town.bounty;
  }
  fmt::format_to(std::back_inserter(out), " | owed {}", owed);
  if (law && law->demand_by) {
    fmt::format_to(std::back_inserter(out), " | demand {} {} {}", law->demand_fine, *law->demand_by,
                   law->demand_affordable ? "affordable" : "unaffordable");
  } else {
    out += " | demand none";
  }
  fmt::format_to(std::back_inserter(out), " | hunted {} | cell {} | said {}", law && law->hunt_town_name ? 1 : 0,
                 law && law->cell_label ? 1 : 0, memory.said);
  const ov_sim::view::EntityView* foe = nullptr;
  double foe_d = kFoeReach;
  for (const ov_sim::view::EntityView& v : host.current.entities) {
    if (!ov_sim::components::is_foe({v.kind}) || !(v.health[0] > 0.0)) continue;
    const double d = std::hypot(v.pos[0] - me.pos[0], v.pos[2] - me.pos[2]);
    if (d <= foe_d) foe = &v, foe_d = d;
  }
  if (foe != nullptr) {
    fmt::format_to(std::back_inserter(out), " | foe {} {} {:.1f}/{:.1f} {:.2f}", foe->id, foe_kind_name(foe->kind),
                   foe->health[0], foe->health[1], foe_d);
  } else {
    out += " | foe none";
  }
  fmt::format_to(std::back_inserter(out), " | kills {} | loot", memory.kills);
  std::size_t lying = 0;
  if (const auto* loot = sim.get_resource<ov_sim::belongings::Loot>()) {
    for (const ov_sim::belongings::LootDrop& drop : loot->list) {
      if (std::hypot(drop.x - me.pos[0], drop.z - me.pos[2]) > kLootReach) continue;
      const std::string_view key =
          ov_rules::items::is_item_kind(drop.kind) ? ov_rules::items::item_def(drop.kind).key : std::string_view("?");
      fmt::format_to(std::back_inserter(out), "{}{}:{}", lying++ == 0 ? " " : ",", key, drop.count);
    }
  }
  if (lying == 0) out += " none";
  fmt::format_to(std::back_inserter(out), " | life {}", me.state);
  const hud::HudState& hud = game.play.hud;
  if (hud.pack_words) {
    fmt::format_to(std::back_inserter(out), " | fallen {} @ {}", *hud.pack_words, hud.wake_place.value_or("none"));
  } else {
    out += " | fallen none";
  }
  const ov_sim::belongings::Sack* sack = nullptr;
  if (const auto* sacks = sim.get_resource<ov_sim::belongings::Sacks>()) {
    for (const ov_sim::belongings::Sack& s : sacks->list) {
      if (sack == nullptr || std::hypot(s.x - me.pos[0], s.z - me.pos[2]) < std::hypot(sack->x - me.pos[0], sack->z - me.pos[2])) {
        sack = &s;
      }
    }
  }
  if (sack != nullptr) {
    fmt::format_to(std::back_inserter(out), " | sack {:.2f} {:.2f}", sack->x, sack->z);
  } else {
    out += " | sack none";
  }
  fmt::format_to(std::back_inserter(out), " | woke {}", memory.woke);
  return out;
}

}  // namespace

std::string probe_line(const GameState& game, const sim_host::SimHost& host) {
  const PlayState& play = game.play;
  const ProbeState* kept = game.play_world.get_resource<ProbeState>();
  const ProbeMemory memory = kept != nullptr ? kept->memory : ProbeMemory{};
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
    if (standing && rank + 1 >= nearest_rank && d <= kCountReach && straight_way(host.sim, me, person.x, person.z, solids)) {
      rank = 2;
    }
    if (rank > nearest_rank || (rank == nearest_rank && d < nearest_d)) {
      nearest = &person;
      nearest_d = d;
      nearest_rank = rank;
    }
  }
  const std::string person =
      nearest == nullptr ? std::string("none") : fmt::format("{:.2f} {:.2f} {}", nearest->x, nearest->z, nearest->realm_index);
  for (const ov_sim::view::WildView& animal : host.current.wildlife) wild += near(animal.pos[0], animal.pos[2]) ? 1 : 0;
  const std::vector<hud::feed::FeedLine>& lines = play.hud.feed.lines;
  return fmt::format("probe: at {:.2f} {:.2f} {:.2f} facing {:.3f} | day {:.4f} | prompt {} | wall {} | people {} | "
                     "person {} | keeper {} | reply {} | wild {} | looks {} | {} | online {} | feed {}",
                     me.pos[0], me.pos[1], me.pos[2], me.heading, host.current.days, prompt_text(play.hud.frame.prompt),
                     play.player_absent ? std::string("none") : wall_text(me, host.sim, solids), people, person,
                     keeper_text(host), trade_reply_text(game), wild, looks_text(host),
                     flow::screen_line(play.mode, play.pages.empty() ? std::nullopt : std::optional(play.pages.back())),
                     online_text(game),
                     lines.empty() ? std::string_view("none") : std::string_view(lines.back().text)) +
         goods_text(game, host, memory);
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
    const bool fighter = e.kind == ov_sim::components::kKindSkeleton || e.kind == ov_sim::components::kKindWolf ||
                         e.kind == ov_sim::components::kKindBear;
    if (!fighter || e.health[0] <= 0.0) continue;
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
  return fmt::format("probe play: {} | foes {} | beast {} | voice sent {} heard {} played {} | speaking {}", waves, foes,
                     nearest, chat.frames_sent, chat.frames_heard, played / ov_platform::voice::kFrame,
                     speaking.empty() ? std::string("none") : speaking);
}

void probe_frame(GameState& game, const sim_host::SimHost& host, double dt) {
  ProbeState& state = game.play_world.init_resource<ProbeState>();
  if (!state.on || game.play.mode != AppMode::Play) return;
  remember(state.memory, host);
  if (game.play.player_absent) return;
  state.since += dt;
  const std::vector<hud::feed::FeedLine>& lines = game.play.hud.feed.lines;
  std::string changing = prompt_text(game.play.hud.frame.prompt) + "|" +
                         (lines.empty() ? std::string() : lines.back().text) + "|" +
                         std::to_string(game.play.pages.size()) + "|" + state.memory.said + "|" +
                         std::to_string(state.memory.kills) + "|" + state.memory.woke;
  if (state.since < kPeriod && changing == state.last_changing) return;
  state.since = 0.0;
  state.last_changing = std::move(changing);
  ov_base::log(ov_base::LogLevel::Info, flow::kLogTarget, "{}", probe_line(game, host));
  ov_base::log(ov_base::LogLevel::Info, flow::kLogTarget, "{}", play_line(game, host));
}

}  // namespace ov_app::play::probe
