#include "ov_app/game/flow/notices_frame.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/game/flow/pause_party.hpp"
#include "ov_app/hud/game_records.hpp"
#include "ov_app/controls/input_map.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_realm/queries.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/systems/law/labels.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/systems/travel.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/view/death.hpp"
#include "ov_sim/view/indoor_people.hpp"
#include "ov_sim/world_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace ov_app::play::notices_frame {
namespace {

namespace sys = ov_sim::systems;
using input_map::Action;

// What the stages read of the player's knight.
struct Knight {
  const ov_sim::fighting::Combat* combat = nullptr;
  const ov_sim::fighting::Gear* gear = nullptr;
  const ov_sim::belongings::Mortal* mortal = nullptr;
};

Knight knight_of(const ov_ecs::World& sim, std::uint32_t player) {
  const std::optional<ov_ecs::EntityRef> entity = ov_sim::find_entity(sim, player);
  if (!entity) return {};
  return {entity->get<ov_sim::fighting::Combat>(), entity->get<ov_sim::fighting::Gear>(),
          entity->get<ov_sim::belongings::Mortal>()};
}

// The player counts as engaged in a fight without a fight record, or while a fighter of the towns avenges
// himself on him (the watch's hunt among them).
bool engaged(const ov_ecs::World& sim, const Knight& knight, std::uint32_t player) {
  if (knight.combat == nullptr) return true;
  const auto* fights = sim.get_resource<sys::fighters::Fights>();
  if (fights == nullptr) return false;
  return std::any_of(fights->avengers.begin(), fights->avengers.end(),
                     [&](const auto& entry) { return entry.second == player; });
}

std::string key_label(const GameState& game, Action action) {
  return input_map::action_label(game.key_map, ov_platform::input::InputDevice::KeyboardMouse, action);
}

// The board the player reads now, by its place: the panel opens for a board other than the one last opened,
// so a new visit to the same board does not open it again until another board has been read.
std::optional<std::uint32_t> board_at(const ov_ecs::World& sim, std::uint32_t player) {
  const auto* postings = sim.get_resource<sys::postings::Postings>();
  if (postings == nullptr) return std::nullopt;
  const auto visit = postings->board_visits.find(player);
  if (visit == postings->board_visits.end()) return std::nullopt;
  return visit->second.place;
}

bool trader_near(const PlayState& play, const ov_ecs::World& sim) {
  const auto* trader = sim.get_resource<sys::trader::Trader>();
  const bool present = trader != nullptr && trader->trader.has_value();
  const auto& pos = play.shown_view.pos;
  return ui::screens::panels::near_trader(!play.player_absent, present, play.riding,
                                          present ? trader->trader->x - pos[0] : 0.0,
                                          present ? trader->trader->z - pos[2] : 0.0);
}

// The travel caption from the frame's events: journeys set its text, arrivals, refusals and waking end it.
void caption_events(PlayState& play, std::uint32_t player, const ov_realm::Realm* realm) {
  auto& caption = play.hud.caption;
  for (const ov_sim::events::Event& event : play.frame_events) {
    if (const auto* e = event.get<sys::acts::WakeStarted>(); e && e->player == player) {
      caption.set(e->place == "the shrine" ? std::string("You wake at the shrine\u2026")
                                           : fmt::format("Travelling to {}\u2026", e->place));
    } else if (const auto* e = event.get<sys::travel::JourneyStarted>(); e && e->player == player) {
      const bool named = realm != nullptr && e->waystone < realm->discovery_sites.size();
      caption.set(fmt::format("Travelling to {}\u2026",
                              named ? realm->text(realm->discovery_sites[e->waystone].name) : "the waystone"));
    } else if (const auto* e = event.get<sys::acts::WokeUp>(); e && e->player == player) {
      caption.ending = true;
    } else if (const auto* e = event.get<sys::travel::JourneyArrived>(); e && e->player == player) {
      caption.ending = true;
    } else if (const auto* e = event.get<sys::travel::TravelFailed>(); e && e->player == player) {
      caption.ending = true;
    }
  }
}

void fallen_stage(GameState& game, const sim_host::SimHost& host, const Knight& knight,
                  ov_platform::input::InputDevice device) {
  hud::HudState& hud = game.play.hud;
  const ov_ecs::World& sim = host.sim.world;
  const auto& options = sim.resource<ov_sim::WorldOptions>();
  hud::fallen::FallenInput in;
  if (knight.combat != nullptr) {
    in.life_state = knight.combat->state;
    in.state_time = knight.combat->state_time;
  }
  in.revive = knight.mortal != nullptr ? knight.mortal->revive : 0.0;
  // The party's state is the outcome the overlay counts with: everyone fallen is the game over, normal is
  // nothing decided. A game without a party decides nothing.
  if (const auto* party = game.play_world.get_resource<party::Party>()) {
    in.outcome = static_cast<std::uint8_t>(party->state);
  }
  in.bleed_out = options.bleedOut;
  in.respawn_wait = options.respawnWait;
  in.revives = options.revives;
  in.respawn = options.respawn != ov_rules::options::Respawn::Never;
  const std::string use = input_map::action_label(game.key_map, device, Action::Interact);
  const std::string attack = device == ov_platform::input::InputDevice::Gamepad ? std::string("RT")
                             : device == ov_platform::input::InputDevice::Touch ? std::string("Attack")
                                                                                 : key_label(game, Action::Attack);
  in.use_label = use;
  in.attack_label = attack;
  hud::fallen::step_fallen(hud.fallen, in);
  if (in.life_state == hud::fallen::kFallenAway) {
    // Once he has given up, his pack lies in the sack his fall left and his gear is empty until he wakes: the
    // fall's record keeps what went into the sack. On a hosted world the emptied gear and the record come in
    // the same snapshot, so the screen never tells him he leaves nothing while his sack holds his pack.
    if (knight.mortal != nullptr && knight.mortal->death) {
      hud.pack_words = hud::fallen::pack_words(knight.mortal->death->sack_amount, knight.mortal->death->sack_stacks);
    } else if (knight.gear != nullptr) {
      const auto things = static_cast<std::uint32_t>(std::count_if(
          knight.gear->bag.begin(), knight.gear->bag.end(), [](const ov_rules::items::ItemStack& s) { return !s.is_empty(); }));
      hud.pack_words = hud::fallen::pack_words(knight.gear->gold, things);
    } else {
      hud.pack_words.reset();
    }
    hud.wake_place = sys::items::death::death_report(sim, host.player).place;
  } else {
    hud.pack_words.reset();
    hud.wake_place.reset();
  }
}

void place_hints(GameState& game, const sim_host::SimHost& host, const Knight& knight, const ov_realm::Realm* realm,
                 std::span<const double> curve, ov_platform::input::InputDevice device) {
  hud::HudState& hud = game.play.hud;
  const auto& pos = game.play.shown_view.pos;
  if (realm != nullptr && knight.gear != nullptr && realm->level_grid) {
    const std::uint32_t skill = ov_rules::progress::overall_level(curve, knight.gear->experience);
    hud::feed::danger_words(hud.feed, skill, ov_realm::level_at(*realm, pos[0], pos[2]));
  }
  const auto& found = host.sim.world.resource<ov_sim::world_data::Found>();
  std::vector<hud::feed::WaystoneAt> stones;
  if (realm != nullptr) {
    stones.reserve(realm->discovery_sites.size());
    for (const auto& site : realm->discovery_sites) stones.push_back({site.position.x, site.position.z});
  }
  hud::feed::waystone_hint(hud.feed, hud.caption.fade, pos[0], pos[2], found.found, stones,
                           notices::map_key_hint(device, key_label(game, Action::Map)));
}

// The online glue: the link and vote lines from the online game's session (emptied without one), the local
// clock, and while a session exists the everyone-has-fallen rule over the last step's events and the player's
// fight state, on the online clock; 8 s after the last party-down event the online game is left and ends with
// "Everyone has fallen. The game is over.". The voice hand-over is the game step's (voice_frame.hpp).
void online_glue(GameState& game, const sim_host::SimHost& host, double dt) {
  online::game::OnlineState* online = game.online.state.get();
  const std::optional<hud::status::SessionView> session =
      online != nullptr ? std::optional(hud::status::session_view(*online)) : std::nullopt;
  hud::status::update_online_glue(game.play.hud.online, session ? &*session : nullptr, dt);
  if (online == nullptr) return;
  party::Party& party = game.play_world.resource_mut<party::Party>();
  const hud::status::FallenWatch watch{.party_down = hud::status::party_down(host.events),
                                       .standing = hud::status::standing(host.sim.world, host.player),
                                       .clock = online->clock};
  if (hud::status::everyone_fallen_rule(party.state, online->wipe_timer, watch)) {
    online::game::leave_online(game);
    online::game::clear_party(game, hud::status::kEveryoneFallen);
  }
}

// The talk's hold on the person talked to is his attention for a while after each line (the people's talk
// order), not the whole talk: his day goes on, and once it takes him beyond the talk's reach of the knight, or
// out of sight, the talk ends unsaid. Whether person `partner` stands face to face with the knight within
// that reach, where the game places him (`views`, the frame's person views, on a replica, which keeps no
// townsfolk); a person removed for good, or a knight down, counts as neither here nor away (none).
std::optional<bool> partner_in_reach(const ov_ecs::World& sim, std::span<const ov_sim::view::PersonView> views,
                                     std::uint32_t player, std::uint32_t partner) {
  const auto* people = sim.get_resource<sys::people::People>();
  if (people == nullptr || people->removed.contains(partner)) return std::nullopt;
  const std::optional<ov_ecs::EntityRef> knight = ov_sim::find_entity(sim, player);
  const auto* body = knight ? knight->get<ov_sim::components::Body>() : nullptr;
  const auto* combat = knight ? knight->get<ov_sim::fighting::Combat>() : nullptr;
  if (body == nullptr || combat == nullptr || combat->state >= ov_sim::fighting::kCombatDown) return std::nullopt;
  const std::optional<std::array<double, 2>> at = ov_sim::view::person_position(sim, views, partner);
  if (!at) return false;
  const double dx = (*at)[0] - body->x;
  const double dz = (*at)[1] - body->z;
  return dx * dx + dz * dz <= sys::trade::kTalkReach * sys::trade::kTalkReach;
}

}  // namespace

void panels_stage(GameState& game, const sim_host::SimHost& host, bool ticked) {
  PlayState& play = game.play;
  auto& panels = play.hud.panels;
  if (!ticked && play.frame_events.empty()) return;
  const ov_ecs::World& sim = host.sim.world;
  const auto* realm_data = sim.get_resource<ov_sim::world_data::Realm>();
  const auto* trade_data = sim.get_resource<sys::trade::sites::TradeData>();
  const auto* people = sim.get_resource<sys::people::People>();
  const ui::screens::panels::PanelNames names{
      .realm = realm_data != nullptr ? realm_data->realm.get() : nullptr,
      .tables = trade_data != nullptr ? trade_data->tables.get() : nullptr,
      .removed = people != nullptr ? &people->removed : nullptr};
  ui::screens::panels::panels_from_events(panels, play.frame_events, host.player, names);
  const std::optional<std::uint32_t> partner = panels.talk_partner();
  ui::screens::panels::PanelSituation situation;
  situation.board = board_at(sim, host.player);
  bool face_to_face = false;  // the player's talk goes on face to face
  if (const auto* trade = sim.get_resource<sys::trade::Trade>()) {
    const auto talk = trade->talks.find(host.player);
    face_to_face = talk != trade->talks.end() && !talk->second.door;
    // A partner the panels cannot name counts as gone: the talk panel would have no title.
    situation.partner_known =
        talk != trade->talks.end() && !ui::screens::panels::display_name(names, talk->second.person, false).empty();
    situation.in_trade = talk != trade->talks.end() && talk->second.traded == 1;
  }
  situation.trader_near = trader_near(play, sim);
  situation.ticked = ticked;
  ui::screens::panels::panel_rules(panels, situation);
  // The panel closes on a talk the person walked off from: the feed says so, as the knight would see him go.
  const std::optional<bool> in_reach =
      partner ? partner_in_reach(sim, host.current.people, host.player, *partner) : std::nullopt;
  if (play.talk_in_reach && partner && !panels.talk_partner() && in_reach == false && realm_data != nullptr &&
      realm_data->realm) {
    play.hud.feed.push(fmt::format("{} walked away.", sys::law::first_name(*realm_data->realm, *partner)), 0);
  }
  play.talk_in_reach = face_to_face && panels.talk_partner() && in_reach == true;
}

void hud_frame(GameState& game, sim_host::SimHost& host, const HudFrame& frame) {
  PlayState& play = game.play;
  hud::HudState& hud = play.hud;
  const ov_ecs::World& sim = host.sim.world;
  const auto* realm_data = sim.get_resource<ov_sim::world_data::Realm>();
  const ov_realm::Realm* realm = realm_data != nullptr ? realm_data->realm.get() : nullptr;
  online_glue(game, host, frame.dt);
  if (play.mode != AppMode::Play) {
    // Behind the menus and the loading screen only the caption moves (the "Loading…" caption fades there).
    hud::feed::step_caption(hud.caption, frame.dt, frame.ready, play.start_caption);
    return;
  }
  if (play.player_absent) return;

  const Knight knight = knight_of(sim, host.player);
  const auto* curve = sim.get_resource<ov_sim::LevelCurve>();
  const std::span<const double> thresholds = curve != nullptr ? std::span<const double>(curve->thresholds)
                                                              : std::span<const double>();
  const ov_sim::view::EntityView& me = play.shown_view;
  hud::hurt::step_hurt(hud.hurt, play.frame_events, host.player, me.health[0], me.health[1],
                       play.camera.shake.death_fall >= 0.0, frame.dt);

  // The feed's upkeep and the frame's notices.
  for (const ov_sim::events::Event& event : play.frame_events) {
    if (event.kind() != sys::acts::PlayerWoke::kKind) continue;
    const auto* woke = event.get<sys::acts::PlayerWoke>();
    if (woke != nullptr && woke->player == host.player) hud::xp::reset_bars(hud.xp);
  }
  notices::NoticeContext context;
  context.map_label = key_label(game, Action::Map);
  context.interact_label = input_map::action_label(game.key_map, frame.device, Action::Interact);
  context.sheathe_label = key_label(game, Action::Sheathe);
  context.realm = realm;
  if (knight.gear != nullptr) context.experience = knight.gear->experience;
  context.curve = thresholds;
  context.position = me.pos;
  if (const auto* tuning = sim.get_resource<ov_sim::Tuning>()) {
    context.barber = {tuning->barber_cut_price, tuning->barber_colour_price, tuning->barber_beard_price};
  }
  context.device = frame.device;
  const auto top = hud.panels.top();
  context.panel_open = top && *top <= ui::screens::panels::kBarber;
  context.engaged = engaged(sim, knight, host.player);
  hud::feed::age_feed(hud.feed, static_cast<float>(frame.dt));
  offer_events(hud.feed, play.frame_events, host.player, context);

  fallen_stage(game, host, knight, frame.device);
  caption_events(play, host.player, realm);
  hud::feed::step_caption(hud.caption, frame.dt, frame.ready, play.start_caption);
  place_hints(game, host, knight, realm, thresholds, frame.device);
  hud::status::read_status(hud.status, sim, host.player, me.pos);
  // The records the game decides for the HUD: the waves run, the channel (the fallen overlay, else the player's
  // own revive of another knight) and the wheel. (The phone hint is the play flow's portrait state, stepped
  // before its screens.)
  hud::read_waves(hud.waves, hud.status.waves_phase, sim);
  hud::channel_of(hud.channel, hud.fallen);
  if (hud.channel.activity == hud::fallen::kHidden) {
    if (const std::optional<hud::Revive> revive = hud::revive_of(sim, host.player)) {
      const std::optional<ov_ecs::EntityRef> patient = ov_sim::find_entity(sim, revive->patient);
      const auto* named = patient ? patient->get<ov_sim::belongings::Knight>() : nullptr;
      hud::channel_of_revive(hud.channel, *revive, named != nullptr ? std::string_view(named->name) : std::string_view(),
                             context.interact_label);
    }
  }
  hud.wheel = hud::wheel_record(game.controls.wheel);
  hud::xp::step_bars(hud.xp, knight.gear != nullptr ? std::optional(knight.gear->experience) : std::nullopt,
                     thresholds, hud::xp::kDefaultHold, game.settings.xp_bars, static_cast<float>(frame.dt));
  // Offline there is no party: no rows, no paused text. Online the rows are the party's other members and
  // the text of another member's pause is the party's, as the host reported it.
  const auto* party = game.play_world.get_resource<party::Party>();
  if (game.online.state && party != nullptr) {
    pause_party::fill_roster(hud, *party, sim, host.player);
    pause_party::fill_paused_text(hud, *party, host.player, frame.device);
  } else {
    hud::party::roster(hud.roster, {}, host.player);
    hud::party::paused_text(hud.paused, {}, hud::party::kUnreported, 0, host.player, frame.device);
  }
}

}  // namespace ov_app::play::notices_frame
