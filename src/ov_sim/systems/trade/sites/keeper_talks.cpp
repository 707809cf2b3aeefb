#include "ov_sim/systems/trade/sites/keeper_talks.hpp"

#include "ov_sim/systems/law/law.hpp"

#include <cmath>
#include <optional>

namespace ov_sim::systems::trade::sites {

namespace keeper_checks {

// How near its stay's spot a person must stand for the spot's flag to count.
constexpr double kSpotReach = 5.6;

// A keeper who ignores presses: fleeing or held.
bool keeper_heedless(const people::Person& person) {
  return person.mode == people::mode_code(people::HeedMode::Fleeing) ||
         person.mode == people::mode_code(people::HeedMode::Held);
}

// A keeper shut for the night, or asleep, does not come to speak: the line carries no words, only who was
// pressed at and that he is shut, which the screen shows as his being asleep. No talk opens, and one the
// player holds goes on untouched.
void say_shut(events::Events& events, std::uint32_t player, std::uint32_t keeper) {
  events::send(events,
               TalkLine{.player = player, .person = keeper, .talk_mode = static_cast<std::uint8_t>(TalkMode::Closed)});
}

// Opens the talk of `player` with `person`, or carries on the one the player has with that person, and has
// the person greet the player.
void open_talk(talk::TalkParam& param, const TradeTables& tables, std::uint32_t player, std::uint32_t person,
               const fighting::Gear& gear) {
  std::optional<Talk> talk = param.trade->take(player);
  if (!talk || talk->person != person || talk->door) {
    talk.emplace();
    talk->person = person;
    if (const TradeSite* site = tables.keeper_site(person)) talk->site = site->site_id;
  }
  talk->mode = talk::talk_mode_of(param, person, player);
  const talk::TalkContext context = talk::build_talk_context(param, tables, person, gear, talk->mode);
  talk::say_line(param, tables, player, *talk, TalkKey::Greet, context, TalkMode::Opened, 0, 0, 0);
  param.trade->put(player, std::move(*talk));
}

}  // namespace keeper_checks

bool keeps_shop_hours(const people::Person& person) {
  const people::PlanEntry* entry = person.current_entry();
  if (entry == nullptr || entry->place.flag != 1) return false;
  return std::hypot(person.x - entry->place.point.x, person.z - entry->place.point.z) <= keeper_checks::kSpotReach;
}

bool keeper_closed(const people::Person& person, double t) {
  if (person.act == static_cast<std::uint8_t>(ov_rules::people::schedule::ActivityCode::Sleep)) return true;
  if (!keeps_shop_hours(person)) return false;
  const double hour = law::hour_of_day(t);
  // Written so that an hour that is not a number counts as outside.
  return !(hour >= kShopOpens && hour < kShopCloses);
}

void talk_to_keepers(talk::TalkParam param, ov_ecs::ResMut<UseFor> use_for, ov_ecs::Res<resources::Inputs> inputs,
                     ov_ecs::Res<ids::Ids> ids, KeeperPlayers players) {
  // The queue is served in place and then cleared, keeping its storage for the next tick.
  auto& requests = use_for->keepers;
  const std::shared_ptr<const TradeTables> tables = param.data->tables;
  if (!tables) {
    requests.clear();
    return;
  }
  for (const auto& [player, keeper] : requests) {
    // The player first: one who cannot act or rides gets no answer at all.
    const auto entity = ids->map.find(player);
    if (entity == ids->map.end()) continue;
    auto item = players.get(entity->second);
    if (!item) continue;
    auto [id, body, combat, gear, rider, health, vitals] = *item;
    if (combat.state >= fighting::kCombatDown) continue;
    if (rider != nullptr && rider->horse != 0) continue;
    if (keeper >= tables->realm->persons.size()) continue;

    const std::optional<std::size_t> slot = param.people->find(keeper);
    if (!slot) continue;
    const people::Person& person = param.people->persons[*slot];
    if (person.gone != 0) continue;
    if (keeper_closed(person, param.clock->day_phase)) {
      keeper_checks::say_shut(*param.events, player, keeper);
      continue;
    }
    if (keeper_checks::keeper_heedless(person)) continue;
    keeper_checks::open_talk(param, *tables, player, keeper, gear);
  }
  requests.clear();

  // A player who speaks to a person anew: any person of the realm the people have in play; a person the input
  // names past the realm's persons is no one, and opens nothing.
  for (const resources::PlayerInput& input : inputs->list) {
    if (!input.talk || input.talk->ask) continue;
    const std::uint32_t person = input.talk->person;
    if (person >= tables->realm->persons.size()) continue;
    if (tables->realm->persons[person].place >= tables->realm->places.size()) continue;
    const auto entity = ids->map.find(input.player);
    if (entity == ids->map.end()) continue;
    auto item = players.get(entity->second);
    if (!item) continue;
    auto [id, body, combat, gear, rider, health, vitals] = *item;
    if (combat.state >= fighting::kCombatDown) continue;
    const std::optional<std::size_t> slot = param.people->find(person);
    if (!slot || param.people->persons[*slot].gone != 0) continue;
    keeper_checks::open_talk(param, *tables, input.player, person, gear);
  }
}

}  // namespace ov_sim::systems::trade::sites
