// This file defines `Trader`, the travelling trader of the world: absent until the trader is set up, then its
// wares, its standing point and whether it trades now. The trader's own systems (setting it up, restocking)
// write it; the trader dealings (systems/trader/dealings.hpp), the use system and the application read it.
//
// Names: other descriptions call the wares the trader's `goods` and `stock` its `visit` number; the gear
// record's `visit` holds the `stock` a purchase was made under.
#pragma once

#include "ov_rules/items.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::trader {

// One travelling trader.
struct TraderRecord {
  std::vector<ov_rules::items::ItemKind> wares{};  // on sale, in the order drawn; 4 after any restock
  double x = 0.0;                                  // standing point (the stall), world metres
  double z = 0.0;
  double heading = 0.0;             // radians: from the realm's centre towards the standing point
  std::uint64_t next_restock = 0;   // clock tick at or after which the timed restock happens
  std::uint32_t stock = 0;          // stocks drawn so far: 0 before the first restock; a new value is a new visit
  std::uint32_t progress = 0;       // cleared camps plus won waves since the trader was set up
  bool open = false;                // the trader trades now
  friend bool operator==(const TraderRecord&, const TraderRecord&) = default;
};

// The world's travelling trader; `trader` is empty while none is set up (the value of a new world).
struct Trader {
  std::optional<TraderRecord> trader{};
  friend bool operator==(const Trader&, const Trader&) = default;
};

}  // namespace ov_sim::systems::trader
