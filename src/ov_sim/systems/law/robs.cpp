/*
 * Handles searches of dead bodies in two stages: a first search shows the goods and sets a mark on
 * the player's record, and a timely second search of the same body hands them over. The goods are
 * not stored between the two; they are worked out again from the person's seed, which gives the
 * same result each time. Taking them fills the player's purse and bag, adds to the place's tally
 * of gold taken from the dead, reports the deed and flags the fighter as robbed.
 */
#include "ov_sim/systems/law/robs.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/labels.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// Compared with a strict less-than, so a body shown at tick 1000 can be taken up to tick 1240; a
// search at 1241 only shows it again.
constexpr std::int64_t kBodyTakeBefore = 241;  // eight seconds
constexpr double kChildShare = 0.3;
constexpr double kFoodChance = 0.55;
constexpr double kPotionChance = 0.4;
constexpr std::array<std::string_view, 6> kFood = {"bread", "cheese", "apples", "herbs", "smokedFish", "ale"};

}  // namespace

double person_roll(std::uint32_t seed, std::uint32_t k) {
  // The product wraps at 32 bits by design of unsigned arithmetic, and the result has steps of
  // 0.001 with 0.999 as its highest value. Seed 0 gives 0.761 for k = 1, 0.226 for k = 2, 0.987
  // for k = 3 and 0.452 for k = 4.
  const std::uint32_t h = ((seed + k) * 2654435761u) ^ (seed >> 7);
  return static_cast<double>(h % 1000u) / 1000.0;
}

Goods body_goods(const ov_realm::Realm& realm, std::uint32_t person, std::uint8_t take) {
  Goods goods;
  // An emptied body returns here, before the person number is checked against the realm.
  if ((take & 1u) != 0) return goods;
  if (person >= realm.persons.size()) ov_base::fatal("person {} past the realm's persons", person);
  const ov_realm::RealmPerson& p = realm.persons[person];
  // The rolls hang on the person's `id`, not on the index `person`. Each k has one use: 1 for
  // gold, 2 for which food, 3 for whether there is food, 4 for the potion. Reusing a k would tie
  // two outcomes together.
  const std::uint32_t seed = p.id;
  const std::string_view means = realm.text(p.name_d);
  // Gold runs from `low` up to but not including `low + span`: 1 to 4 for the poor, 3 to 10 for
  // the plain, 8 to 22 for anyone else. With a roll of 0.761 those give 3, 8 and 19 coins after
  // rounding, and a child of the last group gets 6.
  double low = 8.0;
  double span = 14.0;
  if (means == "poor") {
    low = 1.0;
    span = 3.0;
  } else if (means == "plain") {
    low = 3.0;
    span = 7.0;
  }
  double gold = low + person_roll(seed, 1) * span;
  if (!ov_rules::people::fields::grown_up(p)) gold *= kChildShare;
  const auto coins = ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_up(gold));
  // A poor child can round down to nothing (1.0 * 0.3 is 0.3), and then no coin entry is made.
  // Kind 0 stands for coins throughout this list, and `take_robs` relies on that.
  if (coins != 0) goods.emplace_back(0, coins);
  const std::size_t food = static_cast<std::size_t>(std::floor(person_roll(seed, 2) * 6.0));
  if (person_roll(seed, 3) < kFoodChance) goods.emplace_back(kind_of(kFood[std::min<std::size_t>(food, 5)]), 1);
  if (realm.text(p.role) == "watchman" && person_roll(seed, 4) < kPotionChance) {
    goods.emplace_back(kind_of("healthPotion"), 1);
  }
  return goods;
}

std::uint32_t add_to_pack(fighting::Gear& gear, std::uint8_t kind, std::uint32_t count, bool stolen,
                          std::uint32_t place, std::optional<std::uint32_t> town) {
  // The stack's count of 0 is only part of the pattern to match; the number to add is passed
  // separately. Stolen goods are bound to an owner made from place and town, with 0xFFFFFFFF
  // standing in for a place without a town.
  const ov_rules::items::ItemStack shape{
      .state = stolen ? ov_rules::items::StackState::Bound : ov_rules::items::StackState::Loose,
      .owner = stolen ? stolen_owner(place, town.value_or(0xFFFFFFFFu)) : 0,
      .count = 0,
      .kind = kind};
  return ov_rules::items::inventory_add_stack(gear.bag, shape, count, gear.bag.size(), true);
}

void add_coins(fighting::Gear& gear, std::uint64_t coins) {
  // The sum is formed in 64 bits so that it can be clamped instead of wrapping: 4294967290 gold
  // plus 10 coins gives 4294967295.
  gear.gold = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{gear.gold} + coins, std::numeric_limits<std::uint32_t>::max()));
}

void take_robs(LawStep& step, LawScratch& scratch) {
  std::vector<RobEntry>& robs = scratch.robs;
  robs.clear();
  robs.swap(step.params.robs.list);
  const ov_realm::Realm& realm = step.r();
  Law& law = step.params.law;
  for (const RobEntry& rob : robs) {
    const Goods goods = body_goods(realm, rob.person, rob.take);
    const std::string detail = "the body of " + first_name(realm, rob.person);
    LawRecord& record = law_record(law, rob.player);
    // The cast comes before the minus so that the negation is done on a signed number and body 7
    // becomes key -7.
    const std::int64_t key = -static_cast<std::int64_t>(rob.body);
    const bool take = record.rob_mark.pending != 0 && record.rob_mark.key == key &&
                      step.tick - record.rob_mark.tick < kBodyTakeBefore && !goods.empty();
    if (!take) {
      // Any search that does not take sets the mark afresh, so looking at another body in between,
      // or coming back too late, means starting over. A body with no goods always ends up here.
      record.rob_mark = RobMark{.pending = 1, .key = key, .tick = step.tick};
      send_notice(step, events::LawNotice{.goods = goods,
                                          .place_name = place_name(realm, rob.place),
                                          .detail = detail,
                                          .place = rob.place,
                                          .amount = std::nullopt,
                                          .person = std::nullopt,
                                          .player = rob.player,
                                          .flag = 1,
                                          .crime = 255,
                                          .kind = 2});
      continue;
    }
    // The mark is spent before the player's body is looked up. If that lookup fails, nothing is
    // handed over and the next search shows the goods again.
    record.rob_mark.pending = 0;
    const std::optional<std::uint32_t> town = town_of(law, rob.place);
    PlayerBody* body = roster_entry(step, rob.player) != nullptr ? player_body(step, rob.player) : nullptr;
    if (body == nullptr) continue;
    fighting::Gear& gear = *body->gear;
    Goods taken;
    double worth = 0.0;
    std::uint64_t gold = 0;
    for (const auto& [kind, count] : goods) {
      if (kind == 0) {
        add_coins(gear, count);
        gold += count;
        taken.emplace_back(kind, count);
        worth += count;
        continue;
      }
      // Only what fitted in the bag counts towards the notice and the worth of the deed. Three
      // items of value 5 with room for two add 10; each coin adds 1.
      const std::uint32_t fitted = add_to_pack(gear, kind, count, true, rob.place, town);
      if (fitted == 0) continue;
      taken.emplace_back(kind, fitted);
      worth += static_cast<double>(fitted) * ov_rules::items::item_def(kind).value;
    }
    if (gold != 0) law_record(law, rob.player).taken_from_dead[rob.place] += static_cast<double>(gold);
    send_notice(step, events::LawNotice{.goods = std::move(taken),
                                        .place_name = place_name(realm, rob.place),
                                        .detail = detail,
                                        .place = rob.place,
                                        .amount = std::nullopt,
                                        .person = std::nullopt,
                                        .player = rob.player,
                                        .flag = 1,
                                        .crime = 255,
                                        .kind = 3});
    report_deed(step, rob.player, CrimeKind::RobbingTheDead, rob.place, worth, std::nullopt, false);
    if (step.params.ids.map.contains(rob.body)) {
      // The binary search needs `fighters` sorted by id. It returns the first fighter whose id is
      // not below the body's, so the id is compared once more before the flag is set.
      const auto fighter = std::lower_bound(step.params.fighters.begin(), step.params.fighters.end(), rob.body,
                                            [](const FighterBody& f, std::uint32_t id) { return f.id < id; });
      if (fighter != step.params.fighters.end() && fighter->id == rob.body) fighter->fight->robbed = 1;
    }
  }
  robs.clear();
}

}  // namespace ov_sim::systems::law
