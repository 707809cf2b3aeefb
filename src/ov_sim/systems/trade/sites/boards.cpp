/*
 * Drains the queued board requests in one pass, giving each accepted one the next value of a
 * counter that lives in `Postings` beside the visits.
 */
#include "ov_sim/systems/trade/sites/boards.hpp"

namespace ov_sim::systems::trade::sites {

void read_boards(ov_ecs::ResMut<postings::Postings> postings, ov_ecs::ResMut<UseFor> use_for,
                 ov_ecs::Res<TradeData> trade_data) {
  // The queue is served in place and then cleared, keeping its storage for the next tick.
  auto& requests = use_for->boards;
  if (requests.empty()) return;
  // The local handle keeps the tables alive for the whole loop.
  if (const std::shared_ptr<const TradeTables> tables = trade_data->tables) {
    for (const auto& [player, index] : requests) {
      if (index >= tables->boards.size()) continue;
      const Board& board = tables->boards[index];
      postings::Postings& visits = *postings;
      visits.visit_stamp += 1;  // wraps
      visits.board_visits.insert_or_assign(player, postings::BoardVisit{
                                               .x = board.x,
                                               .z = board.z,
                                               .place = board.place,
                                               .stamp = visits.visit_stamp,
                                               .watch_only = 0,
                                           });
    }
  }
  // This stands outside the table check, so requests made without tables are discarded and can't
  // open visits later.
  requests.clear();
}

}  // namespace ov_sim::systems::trade::sites
