/*
 * Answers two requests from the players' inputs: a paid change of hair and beard, and a free
 * switch of the helmet. `barber_system` finds the players who ask and hands each request to `cut`
 * or `show_helmet`, which write the looks and send the events. `barber_price` and
 * `barber_site_ready` only work out an answer and change nothing.
 */
#include "ov_sim/systems/barber.hpp"

#include "ov_rules/trade/trades.hpp"
#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/systems/trade/sites/serving.hpp"

#include <array>

namespace ov_sim::systems::barber {

namespace {

using items::Command;

// Combat states in which the helmet cannot be switched: being revived and fallen.
constexpr std::uint8_t kStateReviving = 12;

// A request in a barred state, or for the setting already in force, ends without an event;
// `read()` compares without marking the looks as changed.
void show_helmet(events::Events& events, std::uint32_t player, const fighting::Combat& combat,
                 ov_ecs::Mut<Looks>& looks, std::uint8_t show) {
  if (combat.state == kStateReviving || combat.state == fighting::kCombatFallen) return;
  if (looks.read().helmet == show) return;
  looks->helmet = show;
  events::send(events, LooksChanged{.player = player});
}

// The order of the checks decides the answer: a request that changes nothing or costs 0 ends
// silently wherever the player is, then come place and combat state, then coins. A refusal leaves
// both coins and looks as they were.
void cut(const Tuning& tuning, bool site_ready, events::Events& events, std::uint32_t player,
         const fighting::Combat& combat, ov_ecs::Mut<fighting::Gear>& gear, ov_ecs::Mut<Looks>& looks,
         const resources::PlayerInput& input) {
  // Starting from a copy keeps the helmet flag and the other choices when `wanted` replaces the
  // whole record.
  Looks wanted = looks.read();
  wanted.fields[kHairCut] = input.p1;
  wanted.fields[kHairColour] = input.p2;
  wanted.fields[kBeard] = input.p3;
  const std::optional<std::uint32_t> price = barber_price(tuning, looks.read(), wanted);
  if (!price || *price == 0) return;
  // States are compared by number, so each one above `kCombatKnockedDown` bars the barber.
  if (!site_ready || combat.state > fighting::kCombatKnockedDown) {
    events::send(events, BarberResult{.player = player, .price = 0, .result = BarberOutcome::Refused});
    return;
  }
  // A refusal for want of coins still marks the purse looked at, as every request answered here does.
  fighting::Gear& purse = *gear;
  // A purse holding exactly the price is enough and ends at 0.
  if (purse.gold < *price) {
    events::send(events, BarberResult{.player = player, .price = 0, .result = BarberOutcome::TooPoor});
    return;
  }
  purse.gold -= *price;
  *looks = wanted;
  events::send(events, BarberResult{.player = player, .price = *price, .result = BarberOutcome::Done});
  events::send(events, LooksChanged{.player = player});
}

}  // namespace

bool barber_site_ready(const trade::sites::TradeData& trade_data, const people::People& people,
                       const trade::Talk* talk) {
  // A talk is at a site while it can trade at one.
  if (!trade_data || talk == nullptr || !talk->site) return false;
  // A site id that the tables do not hold gives null here and counts as not ready.
  const trade::sites::TradeSite* site = trade::sites::site_by_id(*trade_data.tables, *talk->site);
  if (site == nullptr || site->kind != ov_rules::trade::trades::kInnShop) return false;
  return trade::sites::trade_talk_of(people, *site);
}

std::optional<std::uint32_t> barber_price(const Tuning& tuning, const Looks& looks, const Looks& wanted) {
  const std::array<std::pair<std::size_t, std::uint32_t>, 3> fields = {{{kHairCut, tuning.barber_cut_price},
                                                                        {kHairColour, tuning.barber_colour_price},
                                                                        {kBeard, tuning.barber_beard_price}}};
  std::uint32_t changed = 0;
  std::uint32_t price = 0;
  for (const auto& [field, alone] : fields) {
    if (looks.fields[field] == wanted.fields[field]) continue;
    ++changed;
    // Holds the last changed field's price, which counts only when it is the sole change. With cut
    // at 4, beard at 3 and full at 6, changing both leaves 3 here, but 6 is returned.
    price = alone;
  }
  if (changed == 0) return std::nullopt;
  return changed == 1 ? price : tuning.barber_full_price;
}

void barber_system(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<Tuning> tuning,
                   ov_ecs::Res<trade::sites::TradeData> trade_data, ov_ecs::Res<trade::Trade> trade,
                   ov_ecs::Res<people::People> people, ov_ecs::ResMut<events::Events> events,
                   BarberPlayers players) {
  for (const auto& [id, entity] : ids->map) {
    const resources::PlayerInput* input = items::find_input(*inputs, id);
    if (input == nullptr) continue;
    const Command command = items::command_of(*input);
    if (command != Command::Barber && command != Command::ShowHelmet) continue;
    auto item = players.get(entity);
    if (!item) continue;
    auto [player_id, combat, gear, looks] = *item;
    // Handled before the trade data is looked at, so the helmet can be switched without trade
    // tables.
    if (command == Command::ShowHelmet) {
      show_helmet(*events, id, combat, looks, input->p1);
      continue;
    }
    // Without trade data no barber serves and the request is dropped.
    if (!*trade_data) continue;
    const auto talk = trade->talks.find(id);
    const bool ready =
        barber_site_ready(*trade_data, *people, talk == trade->talks.end() ? nullptr : &talk->second);
    cut(*tuning, ready, *events, id, combat, gear, looks, *input);
  }
}

}  // namespace ov_sim::systems::barber
