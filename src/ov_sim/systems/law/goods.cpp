/*
 * Turns each opening of a container into a look or a take, and makes a container's contents when
 * it is first opened. `open_container` sends the watch's chest down its own path; other containers
 * are kept in `law.containers`, one record per building and spot. The first opening shows the
 * contents and leaves a `rob_mark` on the player; opening the same container again soon after
 * moves what fits into his pack. In a place with residents the take counts as theft and ends in
 * `report_deed`. In the goods lists kind 0 stands for coins.
 */
#include "ov_sim/systems/law/goods.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/labels.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/robs.hpp"

#include <array>
#include <string>
#include <string_view>

namespace ov_sim::systems::law {

// The realm's household numbers as the people systems read them.
namespace fields = ov_rules::people::fields;

using namespace internal;

namespace {

// A look at tick 1000 allows the take up to and including tick 1240; at 1241 the opening is a look
// again.
constexpr std::int64_t kContainerTakeWithin = 240;  // ticks since the look, inclusive
// A container last taken from on day 5 is filled anew when someone opens it on day 7 or later;
// nothing happens to it before that opening.
constexpr std::uint32_t kRefillDays = 2;
constexpr std::int64_t kChestWork = 180;
// Added to the worth of a take that includes a household's key, since the key is not an item with
// a value of its own.
constexpr double kKeyWorth = 5.0;
constexpr std::uint32_t kWatchChestSpot = 0;

enum class ContainerClass : std::uint8_t { Chest = 0, Barrel = 1, Cask = 2, Crate = 3, Cupboard = 4, Sacks = 5 };

// Any word not listed, the empty one included, is treated as a chest, so a new container word gets
// chest contents until it is added here.
ContainerClass class_of(std::string_view word) {
  if (word == "barrel") return ContainerClass::Barrel;
  if (word == "cask") return ContainerClass::Cask;
  if (word == "crate") return ContainerClass::Crate;
  if (word == "cupboard") return ContainerClass::Cupboard;
  if (word == "sacks") return ContainerClass::Sacks;
  return ContainerClass::Chest;
}

// Takes exactly one draw from the stream, whatever the number of names.
template <std::size_t N>
std::uint8_t pick(ov_base::Mulberry32& stream, const std::array<std::string_view, N>& keys) {
  return kind_of(keys[stream.index(N)]);
}

// The household owning building `within` of `place`: the one living there with number `number`, else the
// first living or keeping a second home there.
std::optional<std::uint32_t> owning_household(const ov_realm::Realm& realm, std::uint32_t place, std::uint32_t within,
                                              std::uint32_t number) {
  // A place number beyond the realm's table yields no household, which `wealth_of` then reads as
  // plain.
  if (place >= realm.places_households.size()) return std::nullopt;
  std::optional<std::uint32_t> first;
  for (const std::uint32_t h : realm.places_households[place]) {
    const ov_realm::Household& household = realm.households[h];
    const bool home = household.value_a == within;
    if (!home && fields::kept_building(household) != static_cast<std::int32_t>(within)) continue;
    // Only someone living here can match by number; a second home can be chosen only as the
    // fallback. With households 4 and 7 living here under numbers 0 and 1, number 1 returns 7 at
    // once, while number 5 returns 4.
    if (home && household.value_b == number) return h;
    if (!first) first = h;
  }
  return first;
}

// Without a household the middle step 1 is used; any word other than "poor" and "plain" counts as
// 2.
std::uint32_t wealth_of(const ov_realm::Realm& realm, std::optional<std::uint32_t> household) {
  if (!household) return 1;
  const std::string_view word = realm.text(realm.households[*household].name_b);
  if (word == "poor") return 0;
  if (word == "plain") return 1;
  return 2;
}

// The watch's chest: what the watch keeps of the opener here, and the chest errand to get it back.
void open_watch_chest(LawStep& step, const events::ContainerSearched& opened, std::uint32_t building) {
  LawRecord& record = law_record(step.params.law, opened.player);
  Goods shown;
  // The goods are listed only if they are kept in this very building and the player is not in
  // custody; otherwise the notice goes out with an empty list and no errand starts.
  if (record.held_goods && record.held_goods->building == building && !record.custody) {
    for (const HeldSlot& slot : record.held_goods->items) shown.emplace_back(slot.kind, slot.count);
    if (record.held_goods->coins != 0) shown.emplace_back(0, record.held_goods->coins);
    // A chest errand already under way is left as it is, so opening the chest again does not
    // restart its 180 ticks. An errand of another form is replaced.
    if (!record.errand || record.errand->form != 1) {
      record.errand = Errand{.form = 1,
                             .place = opened.place,
                             .chest = {opened.x, opened.y, opened.z},
                             .door_key = std::nullopt,
                             .started = step.tick,
                             .duration = kChestWork};
    }
  }
  send_notice(step, events::LawNotice{.goods = std::move(shown),
                                      .place_name = place_name(step.r(), opened.place),
                                      .detail = "the watch's chest",
                                      .place = opened.place,
                                      .amount = std::nullopt,
                                      .person = std::nullopt,
                                      .player = opened.player,
                                      .flag = 0,
                                      .crime = 255,
                                      .kind = 2});
}

// A container of nobody's household named with its article, as the look's notice begins with it: "a chest",
// "an ..." before a vowel, and "some sacks" for a word that names several ("a sacks" reads wrong).
std::string unowned_title(std::string_view word) {
  if (word.ends_with('s')) return "some " + std::string(word);
  // The empty test must come first, because `front()` may not be called on an empty view; an empty
  // word ends up as "a ".
  const bool vowel = !word.empty() && std::string_view("aeiou").find(word.front()) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(word);
}

}  // namespace

// The seed mixes realm, building, spot and refills in wrapping 32-bit arithmetic, so the same
// arguments give the same contents and each refill starts another stream. Adding or moving a draw
// changes what the later draws of that container yield.
ContainerRecord make_contents(std::uint32_t realm_seed, std::uint32_t code, std::uint32_t spot, std::uint32_t refills,
                              std::string_view kind, std::uint32_t wealth, std::optional<std::uint32_t> household) {
  const std::uint32_t seed = ((code + 1u) * 0x9E3779B1u) ^ realm_seed ^ (spot * 0x85EBCA6Bu + 0xA97288EDu) ^
                             (refills * 0xC2B2AE35u + 0x48180A9Fu);
  ov_base::Mulberry32 stream(seed);
  ContainerRecord c;
  c.refills = refills;
  const auto add = [&c](std::uint8_t item, std::uint32_t count) { c.goods.emplace_back(item, count); };
  // Each decision takes the next draw, in the order written; a skipped decision takes none.
  switch (class_of(kind)) {
    case ContainerClass::Chest: {
      // The roll of 1 to 6 is multiplied by 1, 3 or 5 for wealth 0, 1 or 2: a roll of 4 gives 4,
      // 12 or 20 coins.
      c.coins = (stream.index(6) + 1) * (2 * wealth + 1);
      if (stream.next() < 0.3 + 0.1 * wealth)
        add(pick(stream, std::array<std::string_view, 3>{"healthPotion", "manaPotion", "tonic"}), 1);
      // The chance is 0, 12 or 24 percent by wealth. A poor household never passes, yet the draw
      // is still taken.
      if (stream.next() < 0.12 * wealth) {
        add(pick(stream, std::array<std::string_view, 3>{"ringVigour", "amuletMending", "swiftfootBand"}), 1);
      }
      // The test on `household` comes first, so no draw is made for a key when the event named no
      // owner. The key carries the number from the event, not the index found by
      // `owning_household`.
      if (household && stream.next() < 0.35) {
        c.has_key = 1;
        c.key = *household;
      }
      break;
    }
    case ContainerClass::Barrel:
    case ContainerClass::Cask: {
      // The kind of meat is drawn before the count, even when the count turns out 0 and nothing is
      // added.
      const std::uint8_t meat = pick(stream, std::array<std::string_view, 2>{"meatSmall", "meatLarge"});
      const std::uint32_t count = stream.index(3);
      if (count > 0) add(meat, count);
      break;
    }
    case ContainerClass::Crate:
    case ContainerClass::Sacks: {
      const std::uint8_t item = pick(stream, std::array<std::string_view, 3>{"brownCap", "meatSmall", "redCap"});
      const std::uint32_t count = stream.index(4);
      if (count > 0) add(item, count);
      if (stream.next() < 0.15) add(kind_of("tonic"), 1);
      break;
    }
    case ContainerClass::Cupboard: {
      if (stream.next() < 0.5) add(pick(stream, std::array<std::string_view, 2>{"healthPotion", "tonic"}), 1);
      const std::uint8_t cap = pick(stream, std::array<std::string_view, 2>{"brownCap", "redCap"});
      const std::uint32_t count = stream.index(4);
      if (count > 0) add(cap, count);
      // Coins come in 40 percent of cupboards, 1 to 4 times the wealth plus 1, so at most 12.
      if (stream.next() < 0.4) c.coins = (stream.index(4) + 1) * (wealth + 1);
      if (household && stream.next() < 0.15) {
        c.has_key = 1;
        c.key = *household;
      }
      break;
    }
  }
  return c;
}

void open_container(LawStep& step, const events::ContainerSearched& opened) {
  if (roster_entry(step, opened.player) == nullptr) return;
  const ov_realm::Realm& realm = step.r();
  Law& law = step.params.law;
  const std::uint32_t code = opened.place_code;
  const std::uint32_t place = opened.place;
  // The code packs place and building: 6149 is place 3, building 5, as 3 × 2048 + 5.
  const std::uint32_t code_place = code >> 11;
  const std::uint32_t within = code & 0x7FFu;
  const bool building_exists = code_place < realm.places.size() && within < realm.places[code_place].building_count;
  const std::optional<std::uint32_t> number =
      opened.has_owner != 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(opened.owner)) : std::nullopt;
  // This must come before the household path, or the watch's chest would be filled with drawn
  // contents and could be robbed. Other spots of the watch house go on as ordinary containers.
  if (opened.spot == kWatchChestSpot && building_exists) {
    const std::uint32_t building = realm.places[code_place].first_building + within;
    const std::uint32_t watch_house = realm.words().watch_house;
    if (watch_house != ov_realm::RealmWords::kNoWord && realm.buildings[building].kind == watch_house) {
      open_watch_chest(step, opened, building);
      return;
    }
  }
  const std::optional<std::uint32_t> household = owning_household(realm, code_place, within, number.value_or(0));
  // Six bits are left for the spot, so keys stay distinct only while spots are below 64. Code 6149
  // with spot 2 gives 393538.
  const std::uint32_t key = code * 64u + opened.spot;
  const std::uint32_t day = law.day_count;
  const auto existing = law.containers.find(key);
  if (existing == law.containers.end()) {
    law.containers[key] =
        make_contents(realm.header.seed, code, opened.spot, 0, opened.kind, wealth_of(realm, household), number);
  } else if (existing->second.emptied != 0 && day >= existing->second.emptied_day + kRefillDays) {
    existing->second = make_contents(realm.header.seed, code, opened.spot, existing->second.refills + 1, opened.kind,
                                     wealth_of(realm, household), number);
  }
  ContainerRecord& box = law.containers[key];
  Goods shown = box.goods;
  if (box.coins != 0) shown.emplace_back(0, box.coins);
  const bool theft = has_residents(realm, place);
  LawRecord& record = law_record(law, opened.player);
  // A player has a single mark, so looking into a second container in between makes the next
  // opening of the first a look again. A container that shows nothing is never taken from.
  const bool take = record.rob_mark.pending != 0 && record.rob_mark.key == static_cast<std::int64_t>(key) &&
                    step.tick - record.rob_mark.tick <= kContainerTakeWithin && !shown.empty();
  if (!take) {
    record.rob_mark = RobMark{.pending = 1, .key = static_cast<std::int64_t>(key), .tick = step.tick};
    std::string title;
    if (household && !realm.households[*household].members.empty()) {
      title = first_name(realm, realm.households[*household].members.front()) + "'s " + opened.kind;
    } else {
      title = unowned_title(opened.kind);
    }
    send_notice(step, events::LawNotice{.goods = std::move(shown),
                                        .place_name = std::string(),
                                        .detail = title,
                                        .place = place,
                                        .amount = std::nullopt,
                                        .person = std::nullopt,
                                        .player = opened.player,
                                        .flag = static_cast<std::uint8_t>(theft ? 1 : 0),
                                        .crime = 255,
                                        .kind = 2});
    return;
  }
  // The mark is used up here, so the opening after a take is a look again.
  record.rob_mark.pending = 0;
  PlayerBody* body = player_body(step, opened.player);
  if (body == nullptr) return;
  fighting::Gear& gear = *body->gear;
  const std::optional<std::uint32_t> town = town_of(law, place);
  Goods taken;
  double worth = 0.0;
  // `count` refers to the container's own entry, so what does not fit stays behind: of 3 caps with
  // room for 2, one remains. Entries that reach 0 are erased after the loop, not during it.
  for (auto& [item, count] : box.goods) {
    const std::uint32_t fitted = add_to_pack(gear, item, count, theft, place, town);
    if (fitted == 0) continue;
    taken.emplace_back(item, fitted);
    worth += static_cast<double>(fitted) * ov_rules::items::item_def(item).value;
    count -= fitted;
  }
  std::erase_if(box.goods, [](const auto& entry) { return entry.second == 0; });
  if (box.coins != 0) {
    add_coins(gear, box.coins);
    taken.emplace_back(0, box.coins);
    worth += box.coins;
    // `add_coins` is told nothing of theft or place, unlike `add_to_pack`, so stolen coins are
    // summed per place here.
    if (theft) law_record(law, opened.player).taken_from_dead[place] += box.coins;
  }
  if (box.has_key != 0) {
    const std::string text = "\nhousehold:" + std::to_string(box.key);
    // The mark's value tells a stolen key (1) from one come by where nobody lives (0).
    law_record(law, opened.player).marks[{code, text}] = theft ? 1 : 0;
    send_notice(step, events::LawNotice{.goods = {},
                                        .place_name = place_name(realm, place),
                                        .detail = key_label(realm, code, text),
                                        .place = place,
                                        .amount = std::nullopt,
                                        .person = std::nullopt,
                                        .player = opened.player,
                                        .flag = 0,
                                        .crime = 255,
                                        .kind = 18});
    worth += kKeyWorth;
  }
  box.has_key = 0;
  box.coins = 0;
  // Set after every take, even if some goods did not fit. Those can still be fetched, which moves
  // the day on, but a refill replaces them.
  box.emptied = 1;
  box.emptied_day = day;
  // A key alone adds worth but no goods, so it still passes on to the notice and, where it is
  // theft, to the report.
  if (taken.empty() && worth == 0.0) return;
  send_notice(step, events::LawNotice{.goods = std::move(taken),
                                      .place_name = place_name(realm, place),
                                      .detail = std::nullopt,
                                      .place = place,
                                      .amount = std::nullopt,
                                      .person = std::nullopt,
                                      .player = opened.player,
                                      .flag = static_cast<std::uint8_t>(theft ? 1 : 0),
                                      .crime = 255,
                                      .kind = 3});
  // The whole take is reported as one deed: 6 coins and a key come to a worth of 11.
  if (theft) report_deed(step, opened.player, CrimeKind::Theft, place, worth, std::nullopt, false);
}

}  // namespace ov_sim::systems::law
