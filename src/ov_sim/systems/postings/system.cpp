/*
 * Carries out the players' posting commands, then hands each newly opened board visit to the
 * pay-out step, and last raises regard. Both stages work on the same board and the same regard
 * list, and a visit that a command closed is gone before the arrivals are looked at.
 */
#include "ov_sim/systems/postings/system.hpp"

#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/systems/law/reckoning.hpp"

namespace ov_sim::systems::postings {

// Unsigned subtraction gives the way from `seen` up to `stamp` even across the wrap: 2 after
// 0xFFFFFFFE is 4 ahead and new, while 3 after 4 comes out as 0xFFFFFFFF and counts as old.
bool stamp_is_new(std::uint32_t stamp, std::uint32_t seen) {
  const std::uint32_t ahead = stamp - seen;  // wraps
  return ahead != 0 && ahead < 0x80000000u;
}

void postings_system(PostingsParam param, ov_ecs::Res<resources::Inputs> inputs, ov_ecs::ResMut<Postings> postings,
                     ov_ecs::ResMut<people::People> people, ov_ecs::ResMut<events::Events> events,
                     PostingsPlayers players, ov_ecs::Local<PostingsScratch> scratch) {
  // The handle keeps the tables alive for the run even if a new realm's tables replace them meanwhile.
  const std::shared_ptr<const trade::sites::TradeTables> tables = param.data->tables;
  // Leaving here keeps `seen_stamp` as it was, so waiting visits are still new once there are
  // tables.
  if (!tables) return;

  CollectedPlayers& collected = scratch->collected;
  collected.clear();
  for (const auto& [id, entity] : param.ids->map) {
    if (players.get(entity)) collected.emplace_back(id, entity);
  }

  const PostingsContext context{.data = *tables,
                                .camps = *param.camps,
                                .law = *param.law,
                                .people = people.read(),
                                .tuning = *param.tuning,
                                .seed = param.seed->value,
                                .day = param.day->day};
  Postings& board = *postings;
  RegardPairs& regard = scratch->regard;
  regard.clear();
  PostingsActing acting{context, board, regard, *events, players, *param.ids, collected};

  for (const auto& [id, entity] : collected) {
    const resources::PlayerInput* input = items::find_input(*inputs, id);
    if (input == nullptr) continue;
    const std::optional<PostingAction> action = posting_action(input->command);
    if (!action) continue;
    act_on_posting(acting, id, entity, *action, input->p4);
  }

  // Board arrivals: each visit opened since the last run goes to the pay-out step once.
  for (const auto& [player, visit] : board.board_visits) {
    if (!stamp_is_new(visit.stamp, board.seen_stamp)) continue;
    settle_postings(context, board, regard, *events, players, *param.ids, player, visit.place, visit.watch_only);
  }
  // Moves past the stamps of visits that closed before this run too, not just those in the map.
  board.seen_stamp = board.visit_stamp;

  if (regard.empty()) return;
  people::People& regard_of = *people;
  for (const auto& [place, player] : regard) law::raise_regard(regard_of, place, player, regard_gain(*param.tuning));
}

}  // namespace ov_sim::systems::postings
