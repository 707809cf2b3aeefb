#include "ov_sim/systems/trade/talk.hpp"

#include "ov_rules/trade/trades.hpp"

#include <limits>
#include <string>

namespace ov_sim::systems::trade::talk {

std::uint8_t keeper_attitude(std::uint32_t, std::uint32_t) { return kPlainAttitude; }

KeeperFacts keeper_facts(const TalkReadings&, const sites::TradeTables& tables, std::uint32_t keeper,
                         const fighting::Gear&, std::uint8_t attitude) {
  KeeperFacts facts;
  facts.attitude = attitude;
  if (const sites::TradeSite* site = tables.keeper_site(keeper)) {
    facts.place = site->place;
    facts.shop_kind = site->kind;
    facts.site_id = site->site_id;
  }
  return facts;
}

void open_talk(const std::vector<people::Person>&, const TalkReadings&, TalkWritings& writings,
               const sites::TradeTables&, std::uint32_t player, TalkState& state, std::uint8_t topic,
               const KeeperFacts& facts, std::uint8_t mode, std::optional<std::uint32_t> number, std::uint8_t flag) {
  if (state.turns != std::numeric_limits<std::uint32_t>::max()) state.turns += 1;
  std::uint32_t& times = state.said[topic];
  if (times != std::numeric_limits<std::uint32_t>::max()) times += 1;
  KeeperSaid said{.number = number,
                  .player = player,
                  .keeper = state.keeper,
                  .flag = flag,
                  .attitude = state.attitude,
                  .mode = mode};
  if (facts.shop_kind) said.text = std::string(ov_rules::trade::trades::shop_kind(*facts.shop_kind).name);
  events::send(*writings.events, said);
}

}  // namespace ov_sim::systems::trade::talk
