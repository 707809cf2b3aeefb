// This file defines `UseFor`, the requests the use system queues when a player presses interact at a shop
// keeper or at a notice board. Later systems of the same `Interact` set serve them: the keeper talks
// ("ov_sim/systems/trade/sites/keeper_talks.hpp") empty `keepers`, the board reading
// ("ov_sim/systems/trade/sites/boards.hpp") empties `boards`. Requests never outlive their tick.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::trade {

struct UseFor {
  // (player id, keeper person id), in the order queued.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keepers{};
  // (player id, index into `TradeTables::boards`), in the order queued.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> boards{};
};

}  // namespace ov_sim::systems::trade
