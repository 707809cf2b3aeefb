/*
 * Checks that the prompt and a real press agree. Each row of a table builds something around a
 * knight and returns the target it expects; the view is asked first, then the use system runs on
 * the same world, because a press may take away what the view was to find. Further tests cover ids
 * that give no target, a cache kept while the world gains a new kind of being, and a world that
 * lacks a resource.
 */
#include "ov_sim/systems/items/use_target_view.hpp"

#include "ov_sim/testing/use_world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace ov_sim::systems::items {
namespace {

using testing::UseWorld;

// What the world holds around a knight at the origin facing -z; each returns the target the prompt should
// name.
struct TargetCase {
  std::string_view name;
  // Builds and answers in one step, since ids such as a chest's exist only once the world has
  // handed them out.
  std::function<UseTarget(UseWorld&, std::uint32_t knight)> set_up;
};

// The component set matters: the horse query asks for an id, a body, a `Horse` and a footing on a
// being that is not a player, so a horse lacking one would not be found.
std::uint32_t add_horse(UseWorld& w, double x, double z) {
  return w.enter(w.world.spawn(components::Body{.x = x, .z = z, .radius = 0.7}, riding::Horse::at(x, z),
                               collision::Footing{}));
}

UseTarget view_of(UseWorld& w, std::uint32_t player) {
  // A fresh cache for each call, since a cache belongs to one world and the cases build one world
  // each.
  UseTargetCache cache;
  UseTarget out = UseTarget::pick_up(12345);  // whatever the slot held before is replaced
  use_target_view(out, w.world, player, cache);
  return out;
}

const std::vector<TargetCase>& target_cases() {
  static const std::vector<TargetCase> cases = {
      {"nothing near", [](UseWorld&, std::uint32_t) { return UseTarget::nothing(); }},
      {"loot at the feet",
       [](UseWorld& w, std::uint32_t) {
         const std::uint32_t id = ids::next_id(w.world.resource_mut<ids::Ids>());
         w.world.resource_mut<belongings::Loot>().list.push_back(
             {.x = 0.5, .z = 0.0, .id = id, .count = 1, .kind = ov_rules::items::kHealthPotion});
         return UseTarget::pick_up(id);
       }},
      {"a chest ahead",
       [](UseWorld& w, std::uint32_t) {
         const std::uint32_t id = ids::next_id(w.world.resource_mut<ids::Ids>());
         w.world.resource_mut<belongings::Chests>().list.push_back({.x = 0.0, .z = -1.5, .id = id});
         return UseTarget::open_chest(id);
       }},
      {"a notice board ahead",
       [](UseWorld& w, std::uint32_t) {
         auto tables = std::make_shared<trade::sites::TradeTables>();
         tables->boards.push_back({.x = 0.0, .z = -1.0});
         w.world.resource_mut<trade::sites::TradeData>().tables = tables;
         return UseTarget::notice_board(0);
       }},
      {"a keeper faced",
       [](UseWorld& w, std::uint32_t) {
         // The tables are loaded but hold no shop, so the keeper has only the plain reach; he
         // stands 2.0 m ahead.
         w.world.resource_mut<trade::sites::TradeData>().tables = std::make_shared<trade::sites::TradeTables>();
         people::Person keeper{};
         keeper.z = -2.0;
         keeper.realm_index = 7;
         w.world.resource_mut<people::People>().persons.push_back(keeper);
         return UseTarget::keeper(7);
       }},
      {"the trader within 3 m",
       [](UseWorld& w, std::uint32_t) {
         w.world.resource_mut<trader::Trader>().trader = trader::TraderRecord{.x = 2.0, .z = 0.0, .open = true};
         return UseTarget::trader_near(1);
       }},
      {"a partner faced",
       [](UseWorld& w, std::uint32_t) { return UseTarget::tend(w.add_knight(0.0, -1.0, 60.0)); }},
      {"a free horse in front",
       [](UseWorld& w, std::uint32_t) { return UseTarget::horse(HorseActKind::TakeReins, add_horse(w, 0.0, -1.5)); }},
      {"a fallen knight reaches for nothing",
       [](UseWorld& w, std::uint32_t knight) {
         w.get<fighting::Combat>(knight)->state = fighting::kCombatFallen;
         const std::uint32_t id = ids::next_id(w.world.resource_mut<ids::Ids>());
         // At 0.5 m this loot would be picked up by a standing knight, so the answer rests on his
         // state alone.
         w.world.resource_mut<belongings::Loot>().list.push_back({.x = 0.5, .z = 0.0, .id = id, .count = 1, .kind = 1});
         return UseTarget::nothing();
       }},
  };
  return cases;
}

// The prompt names what a press then acts on: the use system lists the knight as having used something
// exactly when the view found a target.
TEST(UseTargetView, NamesWhatThePressThenActsOn) {
  for (const TargetCase& c : target_cases()) {
    UseWorld w;
    const std::uint32_t knight = w.add_knight(0.0, 0.0);
    const UseTarget expected = c.set_up(w, knight);
    const UseTarget seen = view_of(w, knight);
    EXPECT_EQ(seen, expected) << c.name << ": " << use_target_text(seen);

    w.press(knight);
    w.run<&use_system>();
    // A press that found nothing leaves the list empty; otherwise the knight appears in it once.
    const std::vector<std::uint32_t> acted =
        expected.kind == UseKind::Nothing ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{knight};
    EXPECT_EQ(w.taken(), acted) << c.name;
  }
}

TEST(UseTargetView, IsNothingForAStrangerANonPlayerOrAKnightWithoutFooting) {
  UseWorld w;
  const std::uint32_t knight = w.add_knight(0.0, 0.0);
  // The trader stands within reach, so a player with footing would get a target, and the empty
  // answers below come from the id or the footing.
  w.world.resource_mut<trader::Trader>().trader = trader::TraderRecord{.x = 2.0, .z = 0.0, .open = true};
  const std::uint32_t horse = add_horse(w, 0.0, -1.5);
  EXPECT_EQ(view_of(w, 999), UseTarget::nothing());
  // The horse has an id, but the player query leaves it out.
  EXPECT_EQ(view_of(w, horse), UseTarget::nothing());
  w.world.remove<collision::Footing>(w.entity(knight));
  EXPECT_EQ(view_of(w, knight), UseTarget::nothing());
}

TEST(UseTargetView, AKeptCacheLearnsNewKindsOfBeingAndChangesNothing) {
  UseWorld w;
  const std::uint32_t knight = w.add_knight(0.0, 0.0);
  UseTargetCache cache;
  UseTarget out;
  use_target_view(out, w.world, knight, cache);
  EXPECT_EQ(out, UseTarget::nothing());

  // The first horse makes a table the cache has not seen.
  const std::uint32_t horse = add_horse(w, 0.0, -1.5);
  // Read after the horse is spawned, so a later difference could come only from the view's own
  // calls.
  const ov_ecs::Tick tick = w.world.change_tick();
  use_target_view(out, w.world, knight, cache);
  EXPECT_EQ(out, UseTarget::horse(HorseActKind::TakeReins, horse));
  use_target_view(out, w.world, knight, cache);
  EXPECT_EQ(out, UseTarget::horse(HorseActKind::TakeReins, horse)) << "the same answer again";
  EXPECT_EQ(w.world.change_tick(), tick);
  EXPECT_EQ(w.get<riding::Rider>(knight)->horse, 0u);
  EXPECT_EQ(w.get<riding::Horse>(horse)->rider, 0u);
}

TEST(UseTargetViewDeathTest, StopsWhenAResourceTheUseSystemReadsIsMissing) {
  UseWorld w;
  const std::uint32_t knight = w.add_knight(0.0, 0.0);
  w.world.remove_resource<belongings::Chests>();
  UseTargetCache cache;
  UseTarget out;
  // The pattern also asks for the view's own source file, so a stop reported from elsewhere fails
  // the test.
  EXPECT_DEATH(use_target_view(out, w.world, knight, cache), "Resource does not exist: .*Chests.*use_target_view\\.cpp");
}

}  // namespace
}  // namespace ov_sim::systems::items
