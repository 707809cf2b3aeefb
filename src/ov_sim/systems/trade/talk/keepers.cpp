// The keeper system: keepers answer knocks at their shut shop doors, and talks whose player walked away end.
#include "ov_base/fatal.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/trade/sites/serving.hpp"
#include "ov_sim/systems/trade/talk.hpp"

#include <optional>
#include <utility>

namespace ov_sim::systems::trade::talk {

namespace talk_keepers {

// The door kind of a shop's door.
constexpr std::uint8_t kShopDoor = 1;
// A standing this low in the door's place turns the player away.
constexpr double kTurnedAway = -15.0;
// A player further than the talk's reach from its anchor leaves the talk (squared metres).
constexpr double kTalkReach2 = kTalkReach * kTalkReach;
// Combat states above this put a player out of any talk.
constexpr std::uint8_t kOutOfTalk = 10;

// Whether the shop of a knock's door is a shop at all: the building is the shop's.
const sites::TradeSite* site_behind(const sites::TradeTables& tables, std::uint32_t place, std::uint32_t building) {
  const auto found = tables.by_building.find({place, static_cast<std::int32_t>(building)});
  if (found == tables.by_building.end()) return nullptr;
  if (found->second >= tables.sites.size()) ov_base::fatal("door site past the site list");
  return &tables.sites[found->second];
}

// Nobody comes to the door: a line raised straight away, rolled on the tick so a later knock may get another.
void nobody_answers(TalkParam& param, std::uint32_t player, std::uint32_t keeper, std::uint32_t seed,
                    const TalkContext& context) {
  constexpr TalkKey kKey = TalkKey::KnockNobody;
  const std::uint8_t key = static_cast<std::uint8_t>(kKey);
  const std::uint32_t ticks = static_cast<std::uint32_t>(param.clock->ticks);
  const double roll = line_roll(player, seed, ticks, ov_rules::talk::converse::topic_key(key));
  std::optional<ov_rules::talk::converse::TalkLine> line =
      ov_rules::talk::converse::pick_line(key, context, roll, std::nullopt);
  events::send(*param.events, TalkLine{
                                  .text = line ? std::move(line->text) : std::string(),
                                  .player = player,
                                  .person = keeper,
                                  .unseen = 1,
                                  .mode = kTalkOpen,
                                  .talk_mode = static_cast<std::uint8_t>(TalkMode::ThroughDoor),
                              });
}

// Answers one knock at a shop door by a player.
void answer_knock(TalkParam& param, const sites::TradeTables& tables, const events::DoorBarred& knock,
                  std::uint32_t player, const fighting::Gear& gear) {
  const sites::TradeSite* site = site_behind(tables, knock.place, knock.building);
  if (site == nullptr) return;
  const ov_realm::Realm& realm = *tables.realm;
  const std::uint32_t keeper = site->keeper;
  if (keeper >= realm.persons.size()) ov_base::fatal("keeper past the realm's persons");
  const bool in_trade = !sites::keeper_out_of_trade(*param.people, keeper);
  const std::uint8_t mode = talk_mode_of(param, keeper, player);

  Talk door_talk;
  door_talk.door = DoorPoint{knock.x, knock.z};
  door_talk.site = site->site_id;
  if (const auto current = param.trade->talks.find(player); current != param.trade->talks.end()) {
    door_talk.said = current->second.said;
  }
  door_talk.person = keeper;
  door_talk.trade_anyway = 1;
  door_talk.mode = mode;

  TalkContext context = build_talk_context(param, tables, keeper, gear, mode);
  set_topic(context, "keeper", std::string(realm.text(realm.persons[keeper].name)));

  if (!in_trade || !sites::answers_door(*site)) {
    nobody_answers(param, player, keeper, realm.persons[keeper].id, context);
    return;
  }
  const double standing = param.people->standing_of(static_cast<std::int32_t>(knock.place), player);
  if (mode == kTalkOpen && standing > kTurnedAway) {
    say_line(param, tables, player, door_talk, TalkKey::Knock, context, TalkMode::ThroughDoor, 0, 0, 1);
    param.trade->put(player, std::move(door_talk));
    return;
  }
  door_talk.trade_anyway = 0;
  say_line(param, tables, player, door_talk, TalkKey::KnockRefused, context, TalkMode::ThroughDoor, 0, 0, 1);
  param.trade->take(player);
}

// Whether the talk of `player` ends: the player is gone or down, the person went away, or the player stands
// more than 5 m from the door or the person.
bool talk_ends(const TalkParam& param, const ids::Ids& ids, TalkPlayers& players, std::uint32_t player,
               const Talk& talk) {
  const auto entity = ids.map.find(player);
  if (entity == ids.map.end()) return true;
  auto item = players.get(entity->second);
  if (!item) return true;
  auto [id, body, combat, gear, rider, health, vitals] = *item;
  if (combat.state > kOutOfTalk) return true;
  double ax = 0.0;
  double az = 0.0;
  if (talk.door) {
    ax = talk.door->x;
    az = talk.door->z;
  } else {
    const std::optional<std::size_t> slot = param.people->find(talk.person);
    if (!slot) return true;
    const people::Person& person = param.people->persons[*slot];
    if (person.gone != 0) return true;
    ax = person.x;
    az = person.z;
  }
  const double dx = body.x - ax;
  const double dz = body.z - az;
  // Written so that a distance that is not a number ends the talk too.
  return !(dx * dx + dz * dz <= kTalkReach2);
}

}  // namespace talk_keepers

void tend_keepers(TalkParam param, ov_ecs::Res<ids::Ids> ids, TalkPlayers players) {
  using namespace talk_keepers;
  const std::shared_ptr<const sites::TradeTables> tables = param.data->tables;
  if (!tables) return;

  for (const events::DoorBarred& knock : events::read<events::DoorBarred>(*param.events)) {
    if (knock.locking != kShopDoor) continue;
    const auto entity = ids->map.find(knock.player);
    if (entity == ids->map.end()) continue;
    auto item = players.get(entity->second);
    if (!item) continue;
    auto [id, body, combat, gear, rider, health, vitals] = *item;
    answer_knock(param, *tables, knock, id.value, gear);
  }

  // Ending talks, in ascending player id. Whether a talk ends depends on nothing another talk changes, so
  // erasing as the walk goes is the same as collecting first, and allocates nothing.
  Trade& trade = *param.trade;
  for (auto it = trade.talks.begin(); it != trade.talks.end();) {
    if (talk_ends(param, *ids, players, it->first, it->second)) {
      it = trade.talks.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace ov_sim::systems::trade::talk
