/*
 * Gathers what the postings system needs from the world and hands it over, once for the board a
 * player is reading and once for the list of taken postings. Both readers look for the trade
 * tables, the player's being and its gear, answer with nothing if one is missing, and then work
 * through the same context, so their lines are worded alike.
 */
#include "ov_sim/view/postings_view.hpp"

#include "ov_sim/clock.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/postings/board_view.hpp"
#include "ov_sim/systems/postings/wording.hpp"
#include "ov_sim/tuning.hpp"

#include <memory>

namespace ov_sim::view {

std::optional<systems::postings::BoardView> postings_view_of(const ov_ecs::World& world, std::uint32_t player) {
  namespace postings = systems::postings;
  // Fetched before any check, so a world without the postings stops here even for a player who
  // reads no board.
  const postings::Postings& state = world.resource<postings::Postings>();
  const auto visit = state.board_visits.find(player);
  if (visit == state.board_visits.end()) return std::nullopt;
  // One handle on the tables for the whole call: the tables of a newly installed realm cannot pull them away.
  const std::shared_ptr<const systems::trade::sites::TradeTables> tables =
      world.resource<systems::trade::sites::TradeData>().tables;
  if (!tables) return std::nullopt;
  const std::optional<ov_ecs::EntityRef> being = find_entity(world, player);
  if (!being) return std::nullopt;
  const fighting::Gear* gear = being->get<fighting::Gear>();
  if (gear == nullptr) return std::nullopt;
  // The context refers to the tables, and the handle above keeps them alive until the view is
  // built.
  return postings::board_view(postings_context(world, *tables), state, player, gear->bag, visit->second);
}

std::vector<systems::postings::BoardEntry> taken_postings_of(const ov_ecs::World& world, std::uint32_t player) {
  namespace postings = systems::postings;
  std::vector<postings::BoardEntry> out;
  // Looked up by pointer, unlike in the board's reader, so a missing resource gives an empty list
  // instead of a stop.
  const auto* data = world.get_resource<systems::trade::sites::TradeData>();
  const auto* state = world.get_resource<postings::Postings>();
  if (data == nullptr || state == nullptr || !data->tables) return out;
  const std::optional<ov_ecs::EntityRef> being = find_entity(world, player);
  if (!being) return out;
  const fighting::Gear* gear = being->get<fighting::Gear>();
  if (gear == nullptr) return out;
  const postings::PostingsContext context = postings_context(world, *data->tables);
  // The list is not filtered by player: the postings are the party's, and the player only supplies
  // the bag.
  for (const postings::OpenPosting& open : state->open_postings) {
    // A delivered count of 0 gives stage 1 (taken), and 1 gives stage 2 (done).
    const auto stage = static_cast<std::uint8_t>(open.notice.delivered + 1);
    out.push_back(postings::board_entry(context, open.notice, stage, gear->bag));
  }
  return out;
}

systems::postings::PostingsContext postings_context(const ov_ecs::World& world,
                                                    const systems::trade::sites::TradeTables& tables) {
  // The named fields must stay in the order in which the struct declares them, or this does not
  // compile.
  return {.data = tables,
          .camps = world.resource<systems::foes::camps::Camps>(),
          .law = world.resource<law_word::LawWord>(),
          .people = world.resource<systems::people::People>(),
          .tuning = world.resource<Tuning>(),
          .seed = world.resource<WorldSeed>().value,
          .day = world.resource<DayClock>().day};
}

}  // namespace ov_sim::view
