/*
 * Walks the open postings once per board visit and leaves, refuses or pays each one. A paid
 * posting moves from the open to the closed list, and its event is then sent from the closed copy.
 * The two helpers find players by id through `ids` and the query, and pass over those who are
 * gone.
 */
#include "ov_sim/systems/postings/settlement.hpp"

#include "ov_rules/items.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/items/coins.hpp"
#include "ov_sim/systems/postings/board_view.hpp"
#include "ov_sim/systems/postings/events.hpp"
#include "ov_sim/systems/postings/wording.hpp"

#include <fmt/format.h>

#include <set>
#include <utility>

namespace ov_sim::systems::postings {

namespace pay_outs {

// Pays `pay` to every player of `payees` still in the world; returns the ids paid, ascending. Coins are u32:
// a purse near the top keeps what fits, never wraps round.
std::vector<std::uint32_t> pay_out(PostingsPlayers& players, const ids::Ids& ids, const std::set<std::uint32_t>& payees,
                                   std::uint32_t pay, std::uint32_t place, RegardPairs& regard) {
  std::vector<std::uint32_t> paid;
  for (const std::uint32_t id : payees) {
    const auto entity = ids.map.find(id);
    if (entity == ids.map.end()) continue;
    auto item = players.get(entity->second);
    if (!item) continue;
    auto& gear = std::get<3>(*item);
    // With 10 coins of room and a pay of 11, 10 are added. The player still counts as paid and
    // still earns regard, even when nothing fits.
    gear->gold += items::coins_that_fit(gear.read().gold, pay);
    regard.emplace_back(place, id);
    paid.push_back(id);
  }
  return paid;
}

// Gives the arriving player one unit of the reward kind; says what was given (255 when nothing fitted).
std::uint8_t give_reward(PostingsPlayers& players, const ids::Ids& ids, std::uint32_t player, std::uint8_t reward) {
  if (reward == ov_rules::items::kNoItem) return ov_rules::items::kNoItem;
  const auto entity = ids.map.find(player);
  if (entity == ids.map.end()) return ov_rules::items::kNoItem;
  auto item = players.get(entity->second);
  if (!item) return ov_rules::items::kNoItem;
  auto& gear = std::get<3>(*item);
  // With no room the result is `kNoItem`; the caller closes the posting all the same.
  return ov_rules::items::inventory_add(*gear, reward, 1) == 1 ? reward : ov_rules::items::kNoItem;
}

}  // namespace pay_outs

void settle_postings(const PostingsContext& context, Postings& postings, RegardPairs& regard, events::Events& events,
                     PostingsPlayers& players, const ids::Ids& ids, std::uint32_t player, std::uint32_t place,
                     std::uint8_t watch_only) {
  std::vector<OpenPosting>& open = postings.open_postings;
  // An index, because `erase` moves later postings down: after a pay-out `i` already points at the
  // next one.
  std::size_t i = 0;
  while (i < open.size()) {
    const Notice& notice = open[i].notice;
    if (notice.delivered != 1 || notice.place != place || (watch_only != 0 && notice.bounty == 0)) {
      ++i;
      continue;
    }
    if (notice.bounty != 0 && wanted_at_board(context.law, player, place)) {
      const std::string message =
          fmt::format("The watch of {} pays no one it wants.", place_name(*context.data.realm, place));
      send_posting_event(context, events, notice, PostingEventKind::Message, player, {}, std::nullopt,
                         ov_rules::items::kNoItem, message);
      // A refused posting stays in the list, so the index must move on or the loop would never
      // end.
      ++i;
      continue;
    }
    // Moved out before the erase, after which `notice` no longer refers to this posting.
    OpenPosting done = std::move(open[i]);
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
    // A copy, so the closed posting keeps its credited set unchanged; a set also pays an already
    // credited arriving player once.
    std::set<std::uint32_t> payees = done.credited;
    payees.insert(player);
    const std::vector<std::uint32_t> paid =
        pay_outs::pay_out(players, ids, payees, done.notice.pay, done.notice.place, regard);
    const std::uint8_t given = pay_outs::give_reward(players, ids, player, done.notice.reward);
    postings.closed_postings.push_back(std::move(done));
    // Reads the closed copy because `done` has been moved from. The amount is the promised pay,
    // not the coins that fitted.
    send_posting_event(context, events, postings.closed_postings.back().notice, PostingEventKind::Paid, player, paid,
                       postings.closed_postings.back().notice.pay, given, std::nullopt);
  }
}

}  // namespace ov_sim::systems::postings
