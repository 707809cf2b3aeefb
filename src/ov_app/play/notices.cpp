/*
 * Turns simulation events into the short texts the play screen shows one player: feed lines,
 * highlighted lines and banners. `offer_events` takes a frame's events in order, passes over kinds
 * missing from a table, gives the bare-steel warning where it is due and sends the rest through
 * `make_notice` to `show_notice`. `make_notice` picks a case by event kind, checks whom the event
 * concerns and leaves longer wording to a helper. The helpers keep no state; the feed holds the
 * clock and the time of the last steel warning. Missing realm data mostly leads to no notice or to
 * plainer words.
 */
#include "ov_app/play/notices.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/spellbook.hpp"
#include "ov_rules/talk/words.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/barber_events.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/records/inn_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/law.hpp"
#include "ov_sim/records/posting_events.hpp"
#include "ov_sim/records/spell_events.hpp"
#include "ov_sim/records/talk_events.hpp"
#include "ov_sim/records/trader_events.hpp"
#include "ov_sim/records/travel_events.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ov_app::play::notices {
namespace {

using ov_platform::input::InputDevice;
using ov_rules::progress::Experience;
namespace ev = ov_sim::events;
namespace sys = ov_sim::systems;

// A kind past the item table gives an empty name instead of reading beyond it, so a line built
// from such a kind has a gap where the name would be.
std::string_view item_name(std::uint8_t kind) {
  if (kind >= ov_rules::items::kItemKindCount) return {};
  return ov_rules::items::item_def(kind).name;
}

// A text of the realm's string table, or none when the realm or the entry is missing.
template <class Row>
std::optional<std::string_view> realm_name(const ov_realm::Realm* realm, const std::vector<Row>& rows,
                                           std::uint32_t index) {
  // The index comes from an event and may not fit the loaded realm, so it is checked before the
  // row is read.
  if (realm == nullptr || index >= rows.size()) return std::nullopt;
  return realm->text(rows[index].name);
}

std::optional<std::string_view> person_name(const ov_realm::Realm* realm, std::uint32_t person) {
  // The null test has to come first: `realm->persons` is evaluated as an argument, before
  // `realm_name` could make its own check.
  return realm == nullptr ? std::nullopt : realm_name(realm, realm->persons, person);
}

// "Sword × 2, 5 gold": goods as the law lists them (kind 0 is gold).
std::string goods_words(const std::vector<std::pair<std::uint8_t, std::uint32_t>>& goods) {
  // An empty list stays an empty string, which `law_notice` tests to choose its "nothing"
  // wordings.
  std::string out;
  for (const auto& [kind, count] : goods) {
    if (!out.empty()) out += ", ";
    if (kind == ov_rules::items::kGold) {
      out += fmt::format("{} gold", count);
    } else {
      out += fmt::format("{} \u00d7 {}", item_name(kind), count);
    }
  }
  return out;
}

// The crime byte is the index, so the order of the list is part of the event's meaning: 0 reads
// "trespassing", 7 "murder". A byte of 8 or more reads as entry 3, "theft".
std::string_view deed_words(std::uint8_t crime) {
  static constexpr std::array<std::string_view, 8> kDeeds = {
      "trespassing", "breaking in", "picking a lock", "theft", "threatening the watch", "assault",
      "striking the watch", "murder"};
  return crime < kDeeds.size() ? kDeeds[crime] : kDeeds[3];
}

std::string upper_first(std::string_view text) {
  std::string out(text);
  // Changes an ASCII small letter only; an empty text, or one that starts with a multi-byte
  // character, comes back as it was.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

Notice sack_notice(const ov_sim::belongings::SackChanged& e, std::uint32_t player) {
  using ov_sim::belongings::SackChange;
  // Drops and losses name the knight; the other changes the one who carries the sack.
  const bool knight_kind = e.change == SackChange::Dropped || e.change == SackChange::Removed;
  // `word` holds the carrier, and 0 means none is given, so the knight is used instead. With
  // knight 3 and word 5, CarriedOff is shown to player 5, while Dropped is shown to player 3.
  const std::uint32_t subject = knight_kind || e.word == 0 ? e.knight : e.word;
  if (subject != player) return Notice::none();
  switch (e.change) {
    case SackChange::Dropped: return Notice::line("You dropped the sack");
    case SackChange::CarriedOff: return Notice::line("You carry a fallen knight\u2019s sack: bring it to them");
    case SackChange::Reclaimed: {
      const std::string words = ov_rules::talk::words::list_and(e.coins, e.items);
      // Byte 1 means the whole pack came back, and is tested first so that an empty pack is not
      // reported as a full bag. After it, "nothing" means no coin or item could be taken; the test
      // relies on the exact word `list_and` gives for zero and zero.
      if (e.byte == 1) return Notice::line(fmt::format("You take back your pack ({})", words));
      if (words == "nothing") return Notice::line("Your bag is full: the sack stays as it is");
      return Notice::line(fmt::format("You take back {}; the rest stays in the sack (your bag is full)", words));
    }
    case SackChange::SetDown: return Notice::line("You set down the sack at its owner\u2019s feet");
    case SackChange::Removed:
      return Notice::line("Your oldest sack is lost: three is the most the land keeps for you");
  }
  // Reached only by a value outside the enumeration, as every case above returns.
  ov_base::fatal("no such value {}", static_cast<int>(e.change));
}

// Postings are shared news: being taken, dropped, done or lapsed is shown to every player, with
// "You" or "Someone" only in the first. Payment and messages depend on who is looking.
Notice posting_notice(const sys::postings::PostingEvent& e, std::uint32_t player) {
  using sys::postings::PostingEventKind;
  const bool mine = e.player == player;
  const std::string_view who = mine ? "You" : "Someone";
  switch (static_cast<PostingEventKind>(e.kind)) {
    case PostingEventKind::Taken: return Notice::line(fmt::format("{} took: {}", who, e.text));
    case PostingEventKind::GivenUp: return Notice::line(fmt::format("Dropped: {}", e.text));
    case PostingEventKind::Done:
      return Notice::banner("Done", fmt::format("{} \u00b7 to be paid in {}", e.text, e.town));
    case PostingEventKind::Paid: {
      // Those listed in `players` get the gold banner as well as the event's own player; anyone
      // else gets a plain line without the sum.
      const bool payee = mine || std::find(e.players.begin(), e.players.end(), player) != e.players.end();
      if (!payee) return Notice::line(fmt::format("Paid: {}", e.text));
      std::string sub = e.text;
      // Item 255 stands for no item. Only the event's own player is told of one, so another
      // payee's banner names the gold alone.
      if (mine && e.item != 255) sub += fmt::format(" and {}", item_name(e.item));
      return Notice::banner(fmt::format("+{} gold", e.amount.value_or(0)), std::move(sub));
    }
    case PostingEventKind::Lapsed: return Notice::line(fmt::format("Lapsed: {}", e.text));
    case PostingEventKind::Message:
      if (mine && e.message) return Notice::line(*e.message);
      return Notice::none();
  }
  // The kind is cast from a stored number, so an unknown one can arrive here; it is passed over
  // quietly, not treated as fatal.
  return Notice::none();
}

Notice woke_notice(const sys::acts::WokeUp& e) {
  // The shrine takes "at" and any other place "in"; the match is on the exact text "the shrine".
  const std::string where = e.place == "the shrine" ? std::string("at the shrine") : fmt::format("in {}", e.place);
  // Either loss alone is enough to mention the pack, so a knight who lost stacks but no gold still
  // learns where they lie.
  if (e.gold_lost > 0 || e.stacks_lost > 0) {
    return Notice::line(fmt::format("You wake {}. Your pack ({}) lies where you fell, marked on your map", where,
                                    ov_rules::talk::words::list_and(e.gold_lost, e.stacks_lost)));
  }
  return Notice::line(fmt::format("You wake {}", where));
}

Notice gear_needs_notice(const sys::items::GearNeedsSkill& e, const NoticeContext& c) {
  // Any number above 2 is read as 2, which keeps the index inside the three attribute names and
  // agrees with the last branch of the choice below.
  const std::uint8_t number = std::min<std::uint8_t>(e.number, 2);
  const std::string_view name = ov_rules::progress::kAttributeNames[number];
  // The need is rounded up and the knight's own value down, so the two cannot look equal when the
  // value falls short: a need of 12.3 against 12.1 reads 13 and "you have 12".
  const auto needed = ov_base::saturating_cast<std::uint32_t>(std::ceil(e.required));
  std::string have;
  // Without both the experience and the curve the value cannot be worked out, and the line ends
  // after "to wear".
  if (c.experience && !c.curve.empty()) {
    const ov_rules::progress::Attributes a = ov_rules::progress::attributes(c.curve, *c.experience);
    const double value = number == 0 ? a.strength : number == 1 ? a.dexterity : a.intelligence;
    have = fmt::format(" (you have {})", ov_base::saturating_cast<std::uint32_t>(std::floor(value)));
  }
  return Notice::line(fmt::format("Needs {} {} to wear{}", name, needed, have));
}

// A door barred by its hours, the only kind of shut door whose knock a keeper answers.
constexpr std::uint8_t kBarredByHours = 1;
// A door locked to every press from outside.
constexpr std::uint8_t kLocked = 2;

// Whether the keeper of the shop behind the door of `building` in `place` answers a knock at it: the first shop
// of the place's trade list in that building, of a kind the trade keeps, whose door-answering bit is set. The
// keepers find the shop behind a knocked door, and answer it or not, by the same list and bit; the household's
// own flag byte is its no-keeper bit and says nothing of who comes to the door.
bool keeper_answers(const ov_realm::Realm& realm, std::uint32_t place, std::uint32_t building) {
  // A place beyond the realm's trade lists has no shop to answer.
  if (place >= realm.places_trade.size()) return false;
  for (const ov_realm::RealmShop& shop : realm.places_trade[place].shops) {
    if (shop.trade_kind >= ov_rules::trade::trades::kShopKindCount) continue;
    // A negative building must be refused before the cast, or -1 would become 4294967295. The
    // first shop that matches settles the answer even when its bit is off; later shops in the same
    // building are not asked.
    if (shop.value_b >= 0 && static_cast<std::uint32_t>(shop.value_b) == building) return shop.flag_b;
  }
  return false;
}

Notice door_notice(const ev::DoorBarred& e, const NoticeContext& c) {
  if (e.locking == kLocked) return Notice::line("It is locked");
  // All three conditions are needed for "You knock". A door barred for another reason, or one seen
  // without a realm loaded, gets the sleeping words.
  const bool answers =
      e.locking == kBarredByHours && c.realm != nullptr && keeper_answers(*c.realm, e.place, e.building);
  return Notice::line(answers ? "You knock" : "Barred from inside: they are asleep");
}

Notice talk_notice(const sys::trade::TalkLine& e, const NoticeContext& c) {
  // Sleep is tested before the rumour, so a sleeper's line gives no rumour notice. Without a name
  // there is no notice at all, in place of a sentence with a gap.
  if (e.talk_mode == 3) {  // the person is asleep
    const auto name = person_name(c.realm, e.person);
    return name ? Notice::line(fmt::format("{} is asleep", *name)) : Notice::none();
  }
  if (e.rumour == 1) {
    // `landmark` is an index into the realm's sites, not its persons.
    const auto name = c.realm == nullptr ? std::nullopt : realm_name(c.realm, c.realm->sites, e.landmark);
    return name ? Notice::line(fmt::format("Heard of {} (on the map)", *name)) : Notice::none();
  }
  return Notice::none();
}

double horizontal(const std::array<double, 3>& at, double x, double z) {
  // The height, `at[1]`, is left out: something straight above or below counts as no distance
  // away.
  return std::hypot(at[0] - x, at[2] - z);
}

}  // namespace

// Gives bare words for the middle of a sentence, as in "(hold View to travel)". `place_found_hint`
// gives a finished ending with its own space and brackets instead, and nothing on touch.
std::string map_key_hint(InputDevice device, std::string_view map_label) {
  switch (device) {
    case InputDevice::KeyboardMouse: return std::string(map_label);
    case InputDevice::Gamepad: return "hold View";
    case InputDevice::Touch: return "open the map";
  }
  ov_base::fatal("no such value {}", static_cast<int>(device));
}

std::string place_found_hint(InputDevice device, std::string_view map_label) {
  switch (device) {
    case InputDevice::KeyboardMouse: return fmt::format(" ({}: map)", map_label);
    case InputDevice::Gamepad: return " (hold View: map)";
    case InputDevice::Touch: return {};
  }
  ov_base::fatal("no such value {}", static_cast<int>(device));
}

std::string barber_notice(std::uint32_t price, std::uint8_t outcome, const BarberPrices& prices) {
  if (outcome == 0) return "The barber works at a city inn, by day";
  // Outcome 2 is the one that goes on to a finished job; 0 has been answered above, and any other
  // value is told as a lack of gold.
  if (outcome != 2) return "Not enough gold for the barber";
  // The work is known only by its price, tried in the order cut, beard, colour. If two prices are
  // equal the earlier name is used, and a price that matches none reads "A fresh look".
  const std::string_view work = price == prices.cut      ? "A fresh cut"
                                : price == prices.beard  ? "A beard to be proud of"
                                : price == prices.colour ? "A new colour"
                                                         : "A fresh look";
  return fmt::format("{} \u00b7 {} gold", work, price);
}

// Names the new level and then any attribute whose whole number went up with it. Both sides are
// computed from the same experience with only this skill changed, so the difference is due to this
// rise alone.
std::string skill_rise_line(std::uint8_t skill, std::uint32_t level, const std::optional<Experience>& experience,
                            std::span<const double> curve) {
  const std::string_view name = skill < 4 ? ov_rules::progress::kSkillNames[skill] : std::string_view("Skill");
  std::string line = fmt::format("{} rose to level {}", name, level);
  // Leaves before the curve or the skill's slot is indexed; past this point the curve has an
  // entry, so `curve.size() - 1` below cannot wrap.
  if (!experience || curve.empty() || skill >= 4) return line;
  const auto threshold = [&](std::uint32_t l) {
    // The level is held to `kMaxLevel` and then to the curve's last entry. On a curve of 10
    // entries, level 12 reads entry 9.
    return curve[std::min<std::size_t>(std::min(l, ov_rules::progress::kMaxLevel), curve.size() - 1)];
  };
  Experience after = *experience;
  // The experience at hand may still be from before the rise, so the skill is lifted to at least
  // the new level's threshold; a higher value is kept.
  after[skill] = std::max(after[skill], threshold(level));
  Experience before = *experience;
  // The earlier state is the bottom of the level before. Level 0 has none, and `level - 1` would
  // wrap to a huge unsigned number, so it is taken as zero.
  before[skill] = level == 0 ? 0.0 : std::max(threshold(level - 1), 0.0);
  const ov_rules::progress::Attributes a = ov_rules::progress::attributes(curve, before);
  const ov_rules::progress::Attributes b = ov_rules::progress::attributes(curve, after);
  const std::array<std::pair<double, double>, 3> pairs = {
      std::pair{a.strength, b.strength}, std::pair{a.dexterity, b.dexterity},
      std::pair{a.intelligence, b.intelligence}};
  std::string risen;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const double was = std::floor(pairs[k].first);
    const double now = std::floor(pairs[k].second);
    // Only a whole number passed is worth telling: 11.8 to 12.1 adds the attribute with 12, while
    // 12.1 to 12.9 adds nothing.
    if (!(now > was)) continue;
    if (!risen.empty()) risen += ", ";
    risen += fmt::format("{} {}", ov_rules::progress::kAttributeNames[k], ov_base::saturating_cast<std::uint32_t>(now));
  }
  if (!risen.empty()) line += fmt::format(" \u00b7 {}", risen);
  return line;
}

// `kind` picks the sentence, and the other fields change meaning with it: `amount` is gold for a
// bounty but hours in the cell for kinds 6 and 8. Absent optional fields become empty text or 0.
// No result means no notice.
std::optional<std::string> law_notice(const ev::LawNotice& n, const ov_realm::Realm* realm) {
  const std::string_view place = n.place_name ? std::string_view(*n.place_name) : std::string_view();
  const std::string_view detail = n.detail ? std::string_view(*n.detail) : std::string_view();
  const std::uint32_t amount = n.amount.value_or(0);
  const std::string goods = goods_words(n.goods);
  const auto someone = [&]() -> std::string {
    const auto name = n.person ? person_name(realm, *n.person) : std::nullopt;
    // An empty name in the realm's table is treated like a missing one, so the sentence still has
    // a subject.
    return name && !name->empty() ? std::string(*name) : std::string("Someone");
  };
  const std::string_view deed = deed_words(n.crime);
  switch (n.kind) {
    case 0:
      if (detail == "helper") return fmt::format("Seen helping: {} gold on your head in {}", amount, place);
      return fmt::format("Seen {}! {} gold on your head in {}", deed, amount, place);
    case 1:
      // What counts is whether an amount is present, not its size: an amount of 0 still says the
      // deed was laid at your door, and only a missing one says nobody knows.
      if (n.amount) return fmt::format("Your {} in {} was found out, and laid at your door: {} gold", deed, place, amount);
      return fmt::format("Your {} in {} was found out. Nobody knows who.", deed, place);
    case 2:
      // `detail` names the container; the watch's chest is matched by its exact text because it
      // must be forced, while others are taken from with a second Use.
      if (detail == "the watch's chest") {
        if (goods.empty()) return "The watch's chest. Locked.";
        return fmt::format("The watch's chest, locked: {}. Hold Use to force it.", goods);
      }
      if (goods.empty()) return fmt::format("{}: nothing worth taking.", upper_first(detail));
      return fmt::format("{}: {}. Use again to take{}.", upper_first(detail), goods, n.flag == 1 ? " (stealing)" : "");
    case 3:
      // With no goods there is nothing to report, so the player sees no line.
      if (goods.empty()) return std::nullopt;
      return fmt::format("Took {}{}", goods, n.flag == 1 ? " (stolen)" : "");
    case 4: return std::nullopt;
    case 5: return fmt::format("Paid {} gold. Square with {}.", amount, place);
    case 6: return fmt::format("The door shuts on you ({} hours). The watch keeps your things.", amount);
    case 7:
      if (goods.empty()) return fmt::format("Let out, square with {}.", place);
      return fmt::format("Let out, square with {}. Given back: {}.", place, goods);
    case 8: return fmt::format("Taken to the cell in {}: {} hours.", place, amount);
    case 9:
      return fmt::format("Out of the cell! {} gold on your head in {}. Your things are in the watch's chest.", amount,
                         place);
    case 10: return fmt::format("The watch's chest gives: {}.", goods);
    case 11: return fmt::format("You ran. The bounty in {} grows.", place);
    case 12: return fmt::format("Steel on the watch! The bounty in {} doubles.", place);
    case 13: return fmt::format("Turned back at {}: wanted in {}", detail, place);
    case 14:
      if (detail == "wanted") return fmt::format("The door is shut in your face: wanted in {}", place);
      return fmt::format("The door is shut in your face: you're not welcome in {}", place);
    case 15: return "The lock gives.";
    case 16: return "You leave the lock alone.";
    case 17: return "\u201cI don't buy what was stolen in this valley.\u201d";
    // An empty goods list here stands for a key, which the list does not name.
    case 18: return fmt::format("Got {}", goods.empty() ? std::string("a key") : goods);
    case 19: return "You yield. The watch takes your steel.";
    case 20: return "Struck down by the watch. You come to in the cell.";
    case 21: return fmt::format("The watch of {} has lost you. Your bounty stays.", place);
    case 22:
      // Any crime other than murder is told as a person knocked out.
      if (n.crime == static_cast<std::uint8_t>(sys::law::CrimeKind::Murder)) {
        return fmt::format("{} lies dead. Murder.", someone());
      }
      return fmt::format("{} goes down, out cold.", someone());
    case 23: return fmt::format("The gates of {} are shut!", place);
    case 24: return "One of their kin swears to see you dead.";
    case 25: return fmt::format("{}'s body has been found in {}.", someone(), place);
    default: return std::nullopt;
  }
}

// Builds the notice for one event as `player` should see it, or none. The pointer from `get` is
// tested before use in every case. Most cases then compare the event's player; camps, chests,
// waystones, marks and postings are also told to others. A kind given a new case must be listed in
// `kNoticeKinds` too, or `offer_events` will not bring it here.
Notice make_notice(const ev::Event& event, std::uint32_t player, const NoticeContext& c) {
  using Line = Notice;
  switch (event.kind()) {
    case sys::player::NoSpellbook::kKind: {
      const auto* e = event.get<sys::player::NoSpellbook>();
      return e && e->player == player ? Line::line("You need a staff to cast") : Notice::none();
    }
    case sys::combat::SkillLevelUp::kKind: {
      const auto* e = event.get<sys::combat::SkillLevelUp>();
      if (!e || e->player != player) return Notice::none();
      return Line::line(skill_rise_line(e->skill, e->level, c.experience, c.curve));
    }
    case sys::combat::TitleChanged::kKind: {
      const auto* e = event.get<sys::combat::TitleChanged>();
      if (!e || e->player != player) return Notice::none();
      return Notice::banner(std::string(e->title), fmt::format("Your new title \u00b7 level {}", e->level));
    }
    case sys::items::GearNeedsSkill::kKind: {
      const auto* e = event.get<sys::items::GearNeedsSkill>();
      return e && e->player == player ? gear_needs_notice(*e, c) : Notice::none();
    }
    case sys::horse::Mounted::kKind: {
      const auto* e = event.get<sys::horse::Mounted>();
      return e && static_cast<std::uint32_t>(e->rider) == player ? Line::line("You have the reins") : Notice::none();
    }
    case sys::horse::Dismounted::kKind: {
      const auto* e = event.get<sys::horse::Dismounted>();
      // Getting down by choice is silent; only a throw needs the hint on how to remount.
      if (!e || static_cast<std::uint32_t>(e->rider) != player || !e->thrown) return Notice::none();
      return Line::line(fmt::format("Thrown! Your horse waits nearby: go to it and press {} to get back on",
                                    c.interact_label));
    }
    case sys::acts::WokeUp::kKind: {
      const auto* e = event.get<sys::acts::WokeUp>();
      return e && e->player == player ? woke_notice(*e) : Notice::none();
    }
    case ov_sim::belongings::SackChanged::kKind: {
      const auto* e = event.get<ov_sim::belongings::SackChanged>();
      return e ? sack_notice(*e, player) : Notice::none();
    }
    case sys::acts::ScrollReading::kKind: {
      const auto* e = event.get<sys::acts::ScrollReading>();
      if (!e || e->reader != player) return Notice::none();
      if (e->change == sys::acts::ReadingChange::ReaderDownOrHurt) return Line::line("The reading is broken off by the blow");
      if (e->change == sys::acts::ReadingChange::OutOfReach) return Line::line("Too far from them: the reading is broken off");
      // Other changes of a reading, such as any that is not a break by a blow or by distance, pass
      // without a line.
      return Notice::none();
    }
    case sys::items::StashRefused::kKind: {
      const auto* e = event.get<sys::items::StashRefused>();
      if (!e || e->player != player) return Notice::none();
      // Two wordings cover the refusals: away from an inn, and for every other reason a full
      // strongbox.
      return Line::line(e->reason == sys::items::StashRefusal::NotAtInn
                            ? "Your strongbox is kept by the innkeepers: talk to one"
                            : "Your strongbox is full");
    }
    case sys::barber::BarberResult::kKind: {
      const auto* e = event.get<sys::barber::BarberResult>();
      if (!e || e->player != player) return Notice::none();
      return Line::line(barber_notice(e->price, static_cast<std::uint8_t>(e->result), c.barber));
    }
    case ov_sim::net::replica::BackInFight::kKind: {
      const auto* e = event.get<ov_sim::net::replica::BackInFight>();
      return e && e->player == player ? Line::line("Back in the fight") : Notice::none();
    }
    case sys::items::LootTaken::kKind: {
      const auto* e = event.get<sys::items::LootTaken>();
      if (!e || e->player != player) return Notice::none();
      // Gold is settled before the item table is asked, so it reads as a sum and not as a counted
      // item.
      if (e->kind == ov_rules::items::kGold) return Line::line(fmt::format("+{} gold", e->count));
      if (e->count < 2) return Line::line(std::string(item_name(e->kind)));
      return Line::line(fmt::format("{} \u00d7 {}", item_name(e->kind), e->count));
    }
    case sys::items::ItemUsed::kKind: {
      const auto* e = event.get<sys::items::ItemUsed>();
      // Only restored mana is told here, so a draught that gave health alone has no line. The
      // negated test also drops a value that is not a number.
      if (!e || e->player != player || !(e->mana > 0.0)) return Notice::none();
      return Line::line(fmt::format("+{} mana", ov_base::saturating_cast<std::int64_t>(ov_base::round_half_away(e->mana))));
    }
    case sys::items::PackFull::kKind: {
      const auto* e = event.get<sys::items::PackFull>();
      return e && e->player == player ? Line::line("Bag full") : Notice::none();
    }
    case sys::items::ItemNotNeeded::kKind: {
      const auto* e = event.get<sys::items::ItemNotNeeded>();
      if (!e || e->player != player) return Notice::none();
      // The potion that was not needed says which: one that restores mana and no health is a mana draught.
      const auto& use = e->kind < ov_rules::items::kItemKindCount ? ov_rules::items::item_def(e->kind).use
                                                                    : std::optional<ov_rules::items::Restore>();
      // A kind outside the table has no restore values and so reads as health, as does a potion
      // that restores both.
      const bool mana = use && use->mana > 0.0 && !(use->health > 0.0);
      return Line::line(mana ? "Mana already full" : "Health already full");
    }
    case sys::items::ItemRefused::kKind: {
      const auto* e = event.get<sys::items::ItemRefused>();
      if (!e || e->player != player) return Notice::none();
      return Line::line(ov_rules::spellbook::spellbook_text(
          {.kind = static_cast<std::uint8_t>(e->reason), .spell = e->spell, .number = e->number}));
    }
    case sys::player::Healed::kKind: {
      const auto* e = event.get<sys::player::Healed>();
      // Healing yourself, or a heal of nothing, gives no line: the words speak of a friend.
      if (!e || e->target != player || e->healer == player || !(e->amount > 0.0)) return Notice::none();
      return Line::line("Healed by a friend");
    }
    case sys::trader::BoughtFromTrader::kKind: {
      const auto* e = event.get<sys::trader::BoughtFromTrader>();
      if (!e || e->player != player) return Notice::none();
      return Line::line(fmt::format("Bought: {} (\u2212{} gold)", item_name(e->kind), e->price));
    }
    case sys::trader::SoldToTrader::kKind: {
      const auto* e = event.get<sys::trader::SoldToTrader>();
      if (!e || e->player != player) return Notice::none();
      // The count is written from 2 upwards; a single item is sold under its bare name.
      const std::string count = e->count >= 2 ? fmt::format("{} \u00d7 ", e->count) : std::string();
      return Line::line(fmt::format("Sold {}{}: +{} gold", count, item_name(e->kind), e->coins));
    }
    case sys::trader::TooPoorToBuy::kKind: {
      const auto* e = event.get<sys::trader::TooPoorToBuy>();
      if (!e || e->player != player) return Notice::none();
      return Line::line(fmt::format("Not enough gold ({})", e->price));
    }
    case sys::trader::TraderAway::kKind: {
      const auto* e = event.get<sys::trader::TraderAway>();
      if (!e || e->player != player) return Notice::none();
      // With the trade panel open the player was dealing already, so the words say the shop has
      // shut; otherwise the fight is given as the reason.
      return Line::line(c.panel_open ? "They have shut for now" : "The trader waits out the fight");
    }
    case sys::items::ChestPlaced::kKind: {
      const auto* e = event.get<sys::items::ChestPlaced>();
      // Chests are told by distance, not by player, and must be nearer than 60. From (0, 10, 0), a
      // chest at x 36, z 48 is exactly 60 away and is not announced.
      if (!e || !(horizontal(c.position, e->x, e->z) < 60.0)) return Notice::none();
      return Line::line(e->tier == 2 ? "A great chest appears" : "A chest appears");
    }
    // No player is compared, so everyone who receives the event sees the line.
    case sys::foes::camps::CampCleared::kKind: return event.get<sys::foes::camps::CampCleared>() ? Line::line("Camp cleared") : Notice::none();
    case sys::travel::WaystoneFound::kKind: {
      const auto* e = event.get<sys::travel::WaystoneFound>();
      // Both the realm and the index are checked first, because the name is read straight from the
      // discovery sites on the next line.
      if (!e || c.realm == nullptr || e->waystone >= c.realm->discovery_sites.size()) return Notice::none();
      const std::string_view name = c.realm->text(c.realm->discovery_sites[e->waystone].name);
      // Others hear of the waystone too, but only the one who found it is told how to travel.
      const std::string travel =
          e->player == player ? fmt::format(" ({} to travel)", map_key_hint(c.device, c.map_label)) : std::string();
      return Line::line(fmt::format("Waystone found: {}{}", name, travel));
    }
    case sys::travel::MarkFound::kKind: {
      // The finder is not compared with the player. A mark without a realm or a row in `sites`
      // gives no line.
      const auto* e = event.get<sys::travel::MarkFound>();
      const auto name = e && c.realm ? realm_name(c.realm, c.realm->sites, e->mark) : std::nullopt;
      if (!name) return Notice::none();
      return Line::line(fmt::format("Found {}{}", *name, place_found_hint(c.device, c.map_label)));
    }
    case sys::travel::TravelFailed::kKind: {
      // The simulation's own words for the reason (none for a byte that names no reason).
      const auto* e = event.get<sys::travel::TravelFailed>();
      // `travel_notice` is asked only when the event is there; an empty answer then means there is
      // nothing to say, just like a missing event.
      const std::string_view text = e ? sys::travel::travel_notice(e->reason) : std::string_view();
      if (!e || e->player != player || text.empty()) return Notice::none();
      return Line::line(std::string(text));
    }
    case ev::DoorBarred::kKind: {
      const auto* e = event.get<ev::DoorBarred>();
      return e && e->player == player ? door_notice(*e, c) : Notice::none();
    }
    case ev::ContainerSearched::kKind: {
      const auto* e = event.get<ev::ContainerSearched>();
      if (!e || e->player != player) return Notice::none();
      if (e->has_owner == 1) return Line::line(fmt::format("Someone\u2019s {}: their things, not yours", e->kind));
      return Line::line(fmt::format("The {}: the house\u2019s stores", e->kind));
    }
    case ev::LawNotice::kKind: {
      const auto* e = event.get<ev::LawNotice>();
      if (!e || e->player != player) return Notice::none();
      std::optional<std::string> text = law_notice(*e, c.realm);
      return text ? Notice::emphasised(std::move(*text)) : Notice::none();
    }
    case sys::trade::TalkLine::kKind: {
      const auto* e = event.get<sys::trade::TalkLine>();
      return e && e->player == player ? talk_notice(*e, c) : Notice::none();
    }
    case sys::life::InnNight::kKind: {
      const auto* e = event.get<sys::life::InnNight>();
      if (!e || e->player != player) return Notice::none();
      // The count is of those still awake: 0 means the night has passed, and 2 reads "(2 still
      // up)".
      if (e->count == 0) return Line::line("You sleep till morning, and wake whole");
      return Line::line(fmt::format("A bed for the night: waiting for the others ({} still up)", e->count));
    }
    case sys::postings::PostingEvent::kKind: {
      const auto* e = event.get<sys::postings::PostingEvent>();
      return e ? posting_notice(*e, player) : Notice::none();
    }
    default: return Notice::none();
  }
}

// Moves the notice's texts into the feed. Plain and emphasised lines differ only in the second
// argument of `push`, while a banner takes its own path and carries a second text.
void show_notice(hud::feed::Feed& feed, Notice notice) {
  switch (notice.kind) {
    case NoticeKind::None: return;
    case NoticeKind::Line: feed.push(std::move(notice.text), 0); return;
    case NoticeKind::Emphasised: feed.push(std::move(notice.text), hud::feed::kHighlighted); return;
    case NoticeKind::Banner: feed.show_banner(std::move(notice.text), std::move(notice.sub)); return;
  }
  ov_base::fatal("no such value {}", static_cast<int>(notice.kind));
}

// Two event types can show a drawn weapon, and each names its player in a different field, `body`
// or `player`. Only kind 2 of either counts; any other event answers false.
bool bare_steel(const ev::Event& event, std::uint32_t player) {
  if (const auto* e = event.get<sys::people::StandingLowered>()) return e->body == player && e->kind == 2;
  if (const auto* e = event.get<ev::Offence>()) return e->player == player && e->kind == 2;
  return false;
}

namespace {

// The log kinds `make_notice` has a notice for, or the bare-steel answer: the others are passed over without
// asking (most of a busy frame's events are blows, steps and calls that make no notice).
constexpr std::array<bool, ev::kEventKindCount> kNoticeKinds = [] {
  // Every entry starts false, so a kind not set below is skipped.
  std::array<bool, ev::kEventKindCount> kinds{};
  // These are event kind numbers, and they must follow the events' `kKind` values if those change.
  // The table is filled at compile time, so a number beyond `kEventKindCount` stops the build
  // instead of writing outside the array.
  for (const std::uint8_t k : {8, 9, 10, 11, 34, 35, 48, 49, 50, 51, 52, 55, 65, 66, 67, 68, 69, 70, 74, 75, 76, 77,
                               79, 81, 85, 88, 89, 92, 95, 99, 100, 101, 102, 104}) {
    kinds[k] = true;
  }
  return kinds;
}();

}  // namespace

// Goes through the events in the order given, so the feed's lines keep the order in which things
// happened. `context` is the same for all of them.
void offer_events(hud::feed::Feed& feed, std::span<const ev::Event> events, std::uint32_t player,
                  const NoticeContext& context) {
  for (const ev::Event& event : events) {
    if (!kNoticeKinds[event.kind()]) continue;
    // The warning is for a player who is not engaged. `steel_warned` marks that one has been
    // given, so the first needs no earlier time to compare with; after that, more than
    // `kSteelRepeat` must have passed on the feed's clock.
    const bool answer = !context.engaged && bare_steel(event, player) &&
                        (!feed.steel_warned || feed.clock - feed.steel_time > hud::feed::kSteelRepeat);
    if (answer) {
      feed.steel_warned = true;
      // Stamped before the next event is looked at, so several offences in one frame give a single
      // warning.
      feed.steel_time = feed.clock;
      // Only keyboard and mouse have a key label to name; gamepad and touch get the general
      // advice.
      const std::string hint = context.device == InputDevice::KeyboardMouse
                                   ? fmt::format(" {} sheathes it.", context.sheathe_label)
                                   : std::string(" Sheathe it in town.");
      feed.push(fmt::format("{}{}", kBareSteel, hint), hud::feed::kHighlighted);
      // The warning takes the place of the event's own notice. An offence inside the repeat time
      // does not come here and goes on to `make_notice` like any other.
      continue;
    }
    show_notice(feed, make_notice(event, player, context));
  }
}

}  // namespace ov_app::play::notices
