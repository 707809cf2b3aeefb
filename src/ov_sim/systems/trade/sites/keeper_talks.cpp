#include "ov_sim/systems/trade/sites/keeper_talks.hpp"

#include "ov_sim/systems/law/law.hpp"

#include <cmath>
#include <optional>

namespace ov_sim::systems::trade::sites {

namespace {

using ov_rules::people::schedule::ActivityCode;

// How near its stay's spot a person must stand for the spot's flag to count.
constexpr double kSpotReach = 5.6;

// A keeper who ignores presses: fleeing or held.
bool keeper_heedless(const people::Person& person) {
  return person.mode == people::mode_code(people::HeedMode::Fleeing) ||
         person.mode == people::mode_code(people::HeedMode::Held);
}

}  // namespace

bool keeps_shop_hours(const people::Person& person) {
  const people::PlanEntry* entry = person.current_entry();
  if (entry == nullptr || entry->place.flag != 1) return false;
  return std::hypot(person.x - entry->place.point.x, person.z - entry->place.point.z) <= kSpotReach;
}

bool keeper_closed(const people::Person& person, double t) {
  if (person.act == static_cast<std::uint8_t>(ActivityCode::Sleep)) return true;
  if (!keeps_shop_hours(person)) return false;
  const double hour = law::hour_of_day(t);
  // Written so that an hour that is not a number counts as outside.
  return !(hour >= kShopOpens && hour < kShopCloses);
}

void talk_to_keepers(talk::TalkReadings readings, talk::TalkWritings writings, ov_ecs::ResMut<UseFor> use_for,
                     ov_ecs::Res<ids::Ids> ids, KeeperPlayers players) {
  // The queue is served in place and then cleared, keeping its storage for the next tick.
  auto& requests = use_for->keepers;
  if (requests.empty()) return;
  const std::shared_ptr<const TradeTables> tables = readings.trade_data->tables;
  if (!tables) {
    requests.clear();
    return;
  }
  const people::People& people = *readings.people;
  for (const auto& [player, keeper] : requests) {
    // The player first: one who cannot act or rides gets no answer at all.
    const auto entity = ids->map.find(player);
    if (entity == ids->map.end()) continue;
    auto item = players.get(entity->second);
    if (!item) continue;
    auto [id, body, combat, gear, rider, health, vitals] = *item;
    if (combat.state >= fighting::kCombatDown) continue;
    if (rider != nullptr && rider->horse != 0) continue;

    const std::optional<std::size_t> slot = people.find(keeper);
    if (!slot) continue;
    const people::Person& person = people.persons[*slot];
    if (person.gone != 0) continue;
    if (keeper_closed(person, readings.clock->day_phase)) {
      events::send(*writings.events, KeeperSaid{.player = player, .keeper = keeper, .mode = KeeperSaid::kClosed});
      continue;
    }
    if (keeper_heedless(person)) continue;

    const std::uint8_t attitude = talk::keeper_attitude(keeper, player);
    std::optional<TalkState> talk = writings.trade->take(player);
    if (talk && talk->keeper == keeper) {
      talk->pending.reset();
      talk->flag_a = 0;
      talk->flag_b = 0;
    } else {
      talk.emplace();
      talk->keeper = keeper;
      // Keepers away from their shop have nothing to offer (the people's records keep no such list yet, so
      // every keeper reads as at home).
      if (const TradeSite* site = tables->keeper_site(keeper)) talk->offer = site->site_id;
    }
    talk->attitude = attitude;
    const talk::KeeperFacts facts = talk::keeper_facts(readings, *tables, keeper, gear, attitude);
    talk::open_talk(people.persons, readings, writings, *tables, player, *talk, talk::kGreeting, facts, 0,
                    std::nullopt, 0);
    writings.trade->put(player, std::move(*talk));
  }
  requests.clear();
}

}  // namespace ov_sim::systems::trade::sites
