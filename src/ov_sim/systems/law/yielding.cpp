/*
 * Carries out a player's surrender to the watch and holds small helpers for fighters, stolen
 * goods, theft marks and releases. A surrender puts the weapon away, looks for the nearest person
 * to take it, marks the hunt as yielded and then tells the player. The helpers keep no state of
 * their own and change only what they are handed.
 */
#include "ov_sim/systems/law/yielding.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"

#include <cmath>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

constexpr std::uint8_t kHandsOut = 23;

bool engaged(const fighters::PersonFight& fight, std::uint32_t player) {
  return fight.target == player && (fight.mode == 0 || fight.mode == 1);
}

}  // namespace

// The cursor moves on before the test, so a caller can start at 0 and call again with the same
// cursor without meeting a fighter twice. With matches at 0 and 2 of three fighters, the calls
// leave it at 1, then 3, then give nothing.
std::optional<std::uint32_t> next_fighter_on(const LawParams& params, std::size_t& cursor, std::uint32_t player) {
  while (cursor < params.fighters.size()) {
    const FighterBody& body = params.fighters[cursor++];
    if (engaged(body.fight.read(), player)) return body.fight.read().person;
  }
  return std::nullopt;
}

void yield_to_watch(LawStep& step, std::uint32_t player) {
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  const double px = entry->position_x;
  const double pz = entry->position_z;
  // A player without a body can still yield; only the weapon part is skipped.
  if (PlayerBody* body = player_body(step, player)) {
    fighting::Combat& combat = *body->combat;
    combat.sheathed = true;
    combat.next_sheathed = true;
    combat.queued = false;
    combat.charge = 0.0;
  }
  // Fighters already engaged with the player come first, and the nearest wins. On equal distance
  // the earlier in the list stays, because only a smaller distance replaces it.
  std::optional<std::uint32_t> taker;
  double best = 0.0;
  for (const FighterBody& f : step.params.fighters) {
    const fighters::PersonFight& fight = f.fight.read();
    if (!engaged(fight, player) || fight.work_class != 0 || f.body == nullptr) continue;
    const double d = std::hypot(f.body->x - px, f.body->z - pz);
    if (!taker || d < best) {
      taker = fight.person;
      best = d;
    }
  }
  const auto found = step.params.law.records.find(player);
  // The hunters are asked only when no engaged fighter was found, so a nearer hunter never
  // displaces one. Hunters without a known position are passed over.
  if (!taker && found != step.params.law.records.end() && found->second.hunt) {
    for (const std::uint32_t hunter : found->second.hunt->hunters) {
      const std::optional<std::pair<double, double>> at = position_of(step, hunter);
      if (!at) continue;
      const double d = std::hypot(at->first - px, at->second - pz);
      if (!taker || d < best) {
        taker = hunter;
        best = d;
      }
    }
  }
  // A player on the roster must have a record here, or the program stops. A record without a hunt
  // is allowed: the weapon is away by then, but nothing is marked, said or sent.
  if (found == step.params.law.records.end()) ov_base::fatal("no entry found for key");
  if (!found->second.hunt) return;
  Hunt& hunt = *found->second.hunt;
  hunt.yielded = 1;
  hunt.yielded_at = step.tick;
  // This may be empty. The yield still counts and the notice still goes out, but without a person
  // and with no line spoken.
  hunt.taker = taker;
  const std::uint32_t place = hunt.place;
  if (taker) say_line(step, kHandsOut, *taker, player, kSaid);
  send_notice(step, events::LawNotice{.goods = {},
                                      .place_name = place_name(step.r(), place),
                                      .detail = std::nullopt,
                                      .place = place,
                                      .amount = std::nullopt,
                                      .person = taker,
                                      .player = player,
                                      .flag = 0,
                                      .crime = 255,
                                      .kind = 19});
}

void return_stolen_goods(fighting::Gear& gear, std::uint32_t place) {
  for (std::size_t s = 0; s < gear.bag.size(); ++s) {
    ov_rules::items::ItemStack& slot = gear.bag[s];
    // Only the low 32 bits of the owner are compared with the place, so an owner of 0x200000007
    // matches place 7.
    if (slot.state != ov_rules::items::StackState::Bound || (slot.owner & 0xFFFFFFFFu) != place) continue;
    slot = ov_rules::items::ItemStack::empty();
    // Slots are emptied where they are and never shifted, so a quick item that points at another
    // slot stays right.
    if (gear.quick_item && *gear.quick_item == s) gear.quick_item.reset();
  }
}

void forget_marks(std::map<std::pair<std::uint32_t, std::string>, std::uint8_t>& marks, std::uint32_t place) {
  // The key number carries its place above the low 11 bits: 14341 >> 11 is 7, so that mark belongs
  // to place 7. Marks with a value other than 1 are kept.
  std::erase_if(marks, [place](const auto& mark) { return mark.second == 1 && (mark.first.first >> 11) == place; });
}

void release_person(LawParams& params, std::uint32_t person) {
  params.porders.list.push_back({.realm_index = person, .values = people::CalmDownOrder{}});
  params.touched.porders = true;
}

}  // namespace ov_sim::systems::law
