// This file defines `UseWorld`, the acts world (acts_world.hpp) with everything the use system reads besides,
// and knights that carry gear and a social record: the use system's tests and the use target view's run the
// system or the view on it.
//
//   UseWorld w;
//   const std::uint32_t knight = w.add_knight(0.0, 0.0);   // at the origin facing -z, 100 health
//   w.press(knight);
//   w.run<&systems::items::use_system>();
//   EXPECT_EQ(w.taken(), std::vector<std::uint32_t>{knight});
#pragma once

#include "ov_sim/systems/items/use.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::testing {

// The acts world with what the use system reads besides, and knights that carry gear and a social record.
struct UseWorld : ActsWorld {
  UseWorld() {
    world.insert_resource(world_data::Props{});
    world.insert_resource(belongings::Chests{});
    world.insert_resource(belongings::Picked{});
    world.insert_resource(systems::people::People{});
    world.insert_resource(systems::trade::sites::TradeData{});
    world.insert_resource(systems::trader::Trader{});
    world.insert_resource(systems::trade::UseFor{});
    world.insert_resource(systems::items::UseTaken{.ids = {99}});  // a list left from an earlier tick
  }

  // A knight at (x, z) facing -z with `health` of 100.
  std::uint32_t add_knight(double x, double z, double health = 100.0) {
    const std::uint32_t id = add_player(x, z);
    world.insert(entity(id), fighting::Gear{}, belongings::Social{});
    get<components::Health>(id)->current = health;
    return id;
  }
  void press(std::uint32_t player) { input(player).interact_pressed = true; }
  void set_tick(std::uint64_t tick) { world.resource_mut<SimClock>().ticks = tick; }
  std::vector<std::uint32_t> taken() { return world.resource<systems::items::UseTaken>().ids; }
};

}  // namespace ov_sim::testing
