/*
 * Exercises queries over a World: the tests spawn entities, build a QueryState for the terms under
 * test and compare what its queries yield with hand-worked results. A QueryState outlives the
 * queries made from it. Calling query on it takes in archetypes created since and moves the point
 * from which Added and Changed count, so the order of spawns, writes and query calls inside a test
 * is part of what is tested. No World is shared between tests.
 */
#include "ov_ecs/query.hpp"

#include "ov_ecs/world.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_ecs {
namespace {

struct Position {
  float x = 0;
};
struct Velocity {
  float x = 0;
};
struct Dead {};
struct Focus {};

TEST(Query, VisitsArchetypesInCreationOrderAndRowsInOrder) {
  World world;
  const Entity a = world.spawn(Position{1}, Velocity{10});
  const Entity b = world.spawn(Position{2});
  const Entity c = world.spawn(Position{3}, Velocity{30});
  const Entity d = world.spawn(Position{4}, Dead{});
  QueryState<Entity, const Position&> state(world);
  std::vector<Entity> seen;
  for (auto [entity, position] : state.query(world)) seen.push_back(entity);
  // c was spawned after b but comes before it, because it shares the (Position, Velocity)
  // archetype that a created first.
  EXPECT_EQ(seen, (std::vector<Entity>{a, c, b, d}));

  // Despawning moves the last row into the hole.
  world.despawn(a);
  seen.clear();
  state.query(world).each([&](Entity e, const Position&) { seen.push_back(e); });
  EXPECT_EQ(seen, (std::vector<Entity>{c, b, d}));
}

TEST(Query, WritesFiltersOptionalsAndHas) {
  World world;
  const Entity a = world.spawn(Position{1}, Velocity{10});
  const Entity b = world.spawn(Position{2}, Velocity{20}, Dead{});
  const Entity c = world.spawn(Position{3});
  QueryState<Position&, const Velocity&, Without<Dead>> movers(world);
  movers.query(world).each([](Position& p, const Velocity& v) { p.x += v.x; });
  // Only a passes the movers filter: 1 + 10 = 11. b has both components but carries Dead, and c
  // has no Velocity.
  EXPECT_EQ(world.get<Position>(a)->x, 11);
  EXPECT_EQ(world.get<Position>(b)->x, 2);

  // Option and Has report on a component without requiring it, so With<Position> is the only term
  // that narrows the match. Option yields a pointer, null where the component is absent.
  QueryState<Entity, Option<const Velocity&>, Has<Dead>, With<Position>> all(world);
  std::vector<std::tuple<Entity, bool, bool>> seen;
  for (auto [e, velocity, dead] : all.query(world)) seen.emplace_back(e, velocity != nullptr, dead);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_tuple(a, true, false));
  EXPECT_EQ(seen[1], std::make_tuple(b, true, true));
  EXPECT_EQ(seen[2], std::make_tuple(c, false, false));
}

TEST(Query, GetContainsSingleAndCount) {
  World world;
  const Entity a = world.spawn(Position{1}, Focus{});
  const Entity b = world.spawn(Position{2});
  QueryState<const Position&, With<Focus>> focus(world);
  auto q = focus.query(world);
  ASSERT_TRUE(q.single().has_value());
  EXPECT_EQ(std::get<0>(*q.single()).x, 1);
  EXPECT_TRUE(q.get(a).has_value());
  EXPECT_FALSE(q.get(b).has_value());
  EXPECT_FALSE(q.contains(b));
  EXPECT_EQ(q.count(), 1u);

  // single needs exactly one match. A second Focus entity makes it return nothing, the same answer
  // as for no match at all, so the result alone does not tell the two cases apart.
  world.spawn(Position{3}, Focus{});
  EXPECT_FALSE(focus.query(world).single().has_value());  // several
  world.despawn(a);
  QueryState<const Position&, With<Dead>> none(world);
  EXPECT_FALSE(none.query(world).single().has_value());  // none
  EXPECT_TRUE(none.query(world).empty());
}

TEST(Query, HeldStateMatchesArchetypesCreatedAfterIt) {
  World world;
  world.spawn(Position{1});
  QueryState<const Position&, With<Focus>> state(world);
  EXPECT_EQ(state.matched_archetypes().size(), 0u);
  const std::uint32_t seen = state.archetype_count();
  const Entity late = world.spawn(Position{5}, Focus{});  // a new archetype
  // The query call is what brings the state up to date with the new archetype, so archetype_count
  // is compared only after it.
  auto q = state.query(world);
  EXPECT_GT(state.archetype_count(), seen);
  ASSERT_TRUE(q.single().has_value());
  EXPECT_EQ(std::get<0>(*q.get(late)).x, 5);
}

TEST(Query, AddedAndChangedMeanSinceTheStateWasLastUsed) {
  World world;
  const Entity a = world.spawn(Position{1});
  QueryState<Entity, Added<Position>> added(world);
  QueryState<Entity, Changed<Position>> changed(world);
  EXPECT_EQ(added.query(world).count(), 1u);  // everything is new to a fresh state
  EXPECT_EQ(changed.query(world).count(), 1u);
  // The calls above moved each state's reference point past the spawn of a. The points are
  // separate: querying added used up nothing for changed.
  EXPECT_EQ(added.query(world).count(), 0u);
  EXPECT_EQ(changed.query(world).count(), 0u);

  // Asking for mutable access is enough to mark Position as changed; the returned value is not
  // written.
  world.get_mut<Position>(a);
  const Entity b = world.spawn(Position{2});
  // q is kept and asked twice. A second added.query call would start a new window in which b is no
  // longer new.
  auto q = added.query(world);
  ASSERT_EQ(q.count(), 1u);
  EXPECT_EQ(std::get<0>(*q.single()), b);
  // a counts through get_mut, and b because a newly added component also counts as changed.
  EXPECT_EQ(changed.query(world).count(), 2u);
}

TEST(Query, TheSameOperationsGiveTheSameOrderInAnyWorld) {
  auto run = [] {
    World world;
    std::vector<Entity> entities;
    for (int i = 0; i < 50; ++i) {
      entities.push_back(i % 3 == 0 ? world.spawn(Position{static_cast<float>(i)}, Velocity{})
                                    : world.spawn(Position{static_cast<float>(i)}));
    }
    for (int i = 0; i < 50; i += 7) world.despawn(entities[static_cast<std::size_t>(i)]);
    for (int i = 1; i < 50; i += 5) {
      // Multiples of 7 are already despawned, so of 1, 6, ..., 46 this skips 21. The inserts move
      // the other entities to archetypes that also hold Dead.
      if (i % 7 != 0) world.insert(entities[static_cast<std::size_t>(i)], Dead{});
    }
    world.spawn(Position{100});
    std::vector<float> order;
    QueryState<const Position&> state(world);
    for (auto [p] : state.query(world)) order.push_back(p.x);
    return order;
  };
  const std::vector<float> first = run();
  // Fifty entities and the final spawn make 51; the despawn loop removed 0, 7, ..., 49, which is
  // eight.
  EXPECT_EQ(first.size(), 51u - 8u);
  EXPECT_EQ(run(), first);
}

TEST(Query, SkipsDisabledEntitiesUnlessItNamesDisabled) {
  World world;
  const Entity a = world.spawn(Position{1});
  const Entity b = world.spawn(Position{2}, Disabled{});
  QueryState<Entity, const Position&> plain(world);
  // Has<Disabled> filters nothing by itself, but naming Disabled lifts the default exclusion, so
  // this state counts both entities.
  QueryState<Entity, Has<Disabled>> asking(world);
  QueryState<Entity, With<Disabled>> only(world);
  EXPECT_EQ(plain.query(world).count(), 1u);
  EXPECT_FALSE(plain.query(world).get(b).has_value());
  EXPECT_EQ(asking.query(world).count(), 2u);
  EXPECT_EQ(std::get<0>(*only.query(world).single()), b);
  world.remove<Disabled>(b);
  EXPECT_EQ(plain.query(world).count(), 2u);
  EXPECT_TRUE(plain.query(world).contains(a));
}

struct Player {};
struct Foe {};

TEST(Query, OrMatchesEntitiesThatPassAnyBranch) {
  World world;
  const Entity player = world.spawn(Position{1}, Player{});
  const Entity foe = world.spawn(Position{2}, Foe{});
  world.spawn(Position{3});
  const Entity both = world.spawn(Position{4}, Player{}, Foe{});
  const Entity dead_foe = world.spawn(Position{5}, Foe{}, Dead{});
  QueryState<Entity, Or<With<Player>, With<Foe>>> either(world);
  std::vector<Entity> seen;
  for (auto [e] : either.query(world)) seen.push_back(e);
  // The entity named both passes two branches yet is visited once, in the place its archetype has
  // in creation order.
  EXPECT_EQ(seen, (std::vector<Entity>{player, foe, both, dead_foe}));
  EXPECT_EQ(either.query(world).count(), 4u);
  EXPECT_TRUE(either.query(world).get(both).has_value());

  // Combined with other filters, and with a Without branch.
  QueryState<Entity, Or<With<Player>, With<Foe>>, Without<Dead>> alive(world);
  seen.clear();
  alive.query(world).each([&](Entity e) { seen.push_back(e); });
  EXPECT_EQ(seen, (std::vector<Entity>{player, foe, both}));
  QueryState<Entity, Or<Without<Foe>, With<Dead>>> not_fighting(world);
  seen.clear();
  for (auto [e] : not_fighting.query(world)) seen.push_back(e);
  // The player and the plain entity lack Foe, and dead_foe passes through With<Dead>. The entities
  // foe and both fail the two branches.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_FALSE(not_fighting.query(world).contains(foe));

  // A state learns archetypes created later through any branch.
  const Entity late = world.spawn(Position{6}, Player{}, Velocity{});
  EXPECT_TRUE(either.query(world).contains(late));
}

TEST(Query, OrWithChangeFiltersTestsRowsOnlyInTheArchetypesABranchMatches) {
  World world;
  const Entity a = world.spawn(Position{1}, Velocity{});
  const Entity b = world.spawn(Position{2}, Velocity{});
  const Entity foe = world.spawn(Position{3}, Foe{});
  const Entity still = world.spawn(Velocity{});
  QueryState<Entity, Or<Changed<Position>, Added<Velocity>>> news(world);
  QueryState<Entity, Or<With<Foe>, Changed<Position>>> watched(world);
  EXPECT_EQ(news.query(world).count(), 4u);  // everything is new to a fresh state
  // a, b and foe have a Position that is new to this state. The entity still has neither Foe nor
  // Position, so no branch can match it.
  EXPECT_EQ(watched.query(world).count(), 3u);
  EXPECT_EQ(news.query(world).count(), 0u);
  EXPECT_EQ(watched.query(world).count(), 1u);  // the foe, whatever changed

  world.get_mut<Position>(b);
  const Entity c = world.spawn(Velocity{});
  std::vector<Entity> seen;
  for (auto [e] : news.query(world)) seen.push_back(e);
  // b passes by its touched Position and c by its new Velocity. c shares an archetype with still,
  // which stays out, so the change filter is judged row by row.
  EXPECT_EQ(seen, (std::vector<Entity>{b, c}));
  auto q = watched.query(world);
  EXPECT_TRUE(q.get(b).has_value());
  EXPECT_TRUE(q.get(foe).has_value());
  EXPECT_FALSE(q.get(a).has_value());
  EXPECT_FALSE(q.get(still).has_value());
  EXPECT_EQ(q.count(), 2u);

  // Nested: an Or inside an Or.
  QueryState<Entity, Or<Or<With<Foe>, With<Dead>>, Added<Velocity>>> nested(world);
  EXPECT_EQ(nested.query(world).count(), 5u);
  world.spawn(Velocity{});
  EXPECT_EQ(nested.query(world).count(), 2u);  // the foe and the new one
}

TEST(Query, OrAccessReadsOnlyTheTicksItsChangeFiltersTest) {
  World world;
  const TypeId player = type_id<Player>();
  const TypeId foe = type_id<Foe>();
  const TypeId position = type_id<Position>();
  QueryState<const Velocity&, Or<With<Player>, With<Foe>>> either(world);
  // With asks only which components an archetype has, so it adds no read. Changed, further down,
  // does add one, because it looks at the ticks of Position.
  EXPECT_FALSE(either.access().reads.contains(player));
  EXPECT_FALSE(either.access().reads.contains(foe));
  ASSERT_EQ(either.access().filters.size(), 2u);
  QueryState<const Velocity&, Or<Changed<Position>, With<Foe>>> changed(world);
  EXPECT_TRUE(changed.access().reads.contains(position));
  EXPECT_FALSE(changed.access().reads.contains(foe));

  // Kept apart from a query that excludes every branch, not from one that excludes only one.
  QueryState<Velocity&, Without<Player>, Without<Foe>> neither(world);
  QueryState<Velocity&, Without<Player>> not_player(world);
  EXPECT_TRUE(either.access().conflicts(neither.access()).empty());
  // The With<Foe> branch admits an entity with Foe and no Player. not_player matches that entity
  // too, and writes the Velocity that either reads.
  EXPECT_EQ(either.access().conflicts(not_player.access()), std::vector<TypeId>{type_id<Velocity>()});
  // An alternative that contradicts the rest of the query matches nothing and keeps nothing apart.
  QueryState<Velocity&, With<Player>, Or<Without<Player>, With<Foe>>> player_foes(world);
  // The first branch would need Player both present and absent, which leaves one alternative:
  // Player together with Foe.
  ASSERT_EQ(player_foes.access().filters.size(), 1u);
  QueryState<const Velocity&, Without<Foe>> not_foe(world);
  EXPECT_TRUE(player_foes.access().conflicts(not_foe.access()).empty());
}

struct Early {
  int value = 0;
};
struct Middle {
  int value = 0;
};
struct Late {
  int value = 0;
};

TEST(Query, GetReadsTheRightColumnsInEveryArchetype) {
  // Fresh types get ids in order of first use, so Middle sits in column 0 of (Middle, Late) and in column 1 of
  // (Early, Middle, Late): the cached column indices differ between the two archetypes.
  const TypeId early_id = type_id<Early>();
  const TypeId middle_id = type_id<Middle>();
  const TypeId late_id = type_id<Late>();
  // The column layout described above rests on this id order, so the test stops here if it does
  // not hold.
  ASSERT_LT(early_id, middle_id);
  ASSERT_LT(middle_id, late_id);
  World world;
  QueryState<const Middle&, Late&, Option<const Early&>> state(world);  // made before the archetypes exist
  std::vector<Entity> entities;
  for (int i = 0; i < 6; ++i) {
    entities.push_back(i % 2 == 0 ? world.spawn(Middle{i}, Late{10 * i})
                                  : world.spawn(Early{-i}, Middle{i}, Late{10 * i}));
  }
  const Entity other = world.spawn(Middle{99});
  const auto q = state.query(world);
  for (int i = 0; i < 6; ++i) {
    const auto item = q.get(entities[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(item.has_value()) << i;
    // late is bound to a reference into the table, so the increment below is a real write: for i =
    // 3 the stored value goes from 30 to 31.
    auto [middle, late, early] = *item;
    EXPECT_EQ(middle.value, i);
    EXPECT_EQ(late.value, 10 * i);
    late.value += 1;
    if (i % 2 == 0) {
      EXPECT_EQ(early, nullptr) << i;
    } else {
      ASSERT_NE(early, nullptr) << i;
      EXPECT_EQ(early->value, -i);
    }
  }
  EXPECT_FALSE(q.get(other).has_value());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(world.get<Late>(entities[static_cast<std::size_t>(i)])->value, 10 * i + 1);

  // The write through get marked exactly the entity it reached.
  QueryState<Entity, Changed<Late>> changed(world);
  // The result is unused. The call itself moves the reference point past the spawns and writes
  // above.
  changed.query(world);
  world.despawn(entities[0]);  // moves the last row of its table into row 0
  auto mover = state.query(world);
  // entities[4] was the last of the rows holding 0, 2 and 4, and now sits in row 0. Reaching it
  // through Late& marks Late as changed without an assignment.
  ASSERT_TRUE(mover.get(entities[4]).has_value());
  std::vector<Entity> seen;
  for (auto [e] : changed.query(world)) seen.push_back(e);
  EXPECT_EQ(seen, std::vector<Entity>{entities[4]});
  EXPECT_FALSE(mover.get(entities[0]).has_value());
}

// A state keeps each matched archetype's columns for look-ups; their storage moves as the tables grow, and a
// look-up must read where the values are now, in the archetypes it knew and in the ones made later.
TEST(Query, GetReadsTheTablesWhereTheyAreAfterTheyGrow) {
  World world;
  QueryState<Middle&, const Late&> state(world);
  std::vector<Entity> entities{world.spawn(Middle{0}, Late{0})};
  ASSERT_TRUE(state.query(world).get(entities[0]).has_value());  // the archetype is matched and its entry kept
  for (int i = 1; i < 5000; ++i) {
    entities.push_back(i % 2 == 0 ? world.spawn(Middle{i}, Late{10 * i})
                                  : world.spawn(Early{-i}, Middle{i}, Late{10 * i}));
  }
  const auto q = state.query(world);
  // Even indices lie in the archetype the state already knew, odd ones in the archetype made
  // later; both are sampled near their start and their end.
  for (const std::size_t i :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4097}, std::size_t{4998}, std::size_t{4999}}) {
    const auto item = q.get(entities[i]);
    ASSERT_TRUE(item.has_value()) << i;
    auto [middle, late] = *item;
    EXPECT_EQ(middle.value, static_cast<int>(i)) << i;
    EXPECT_EQ(late.value, 10 * static_cast<int>(i)) << i;
    // Writing through the item and reading back through the world shows that the reference points
    // at live storage and not at a copy.
    middle.value = -1;
    EXPECT_EQ(world.get<Middle>(entities[i])->value, -1) << i;
  }
}

// The optional starts out empty because building the state takes a World; focus_position fills it
// on first use.
struct HeldFocus {
  std::optional<QueryState<const Position&, With<Focus>>> state;
};

std::optional<Position> focus_position(World& world) {
  world.init_resource<HeldFocus>();
  return world.resource_scope<HeldFocus>([](World& w, HeldFocus& held) -> std::optional<Position> {
    if (!held.state) held.state.emplace(w);
    // Returns on the first pass, so the result is a copy of the first match in storage order.
    for (auto [pos] : held.state->query(w)) return pos;
    return std::nullopt;
  });
}

TEST(Query, AStateHeldInAResourceFindsTheFirstMatchInStorageOrder) {
  World world;
  // This call finds nothing but already creates the held state, so the archetypes below are ones
  // it must learn later.
  EXPECT_FALSE(focus_position(world).has_value());
  world.spawn(Position{1}, Focus{}, Velocity{});  // its archetype is created first, so it is matched first
  world.spawn(Position{2}, Focus{});
  EXPECT_EQ(focus_position(world)->x, 1);
  EXPECT_EQ(focus_position(world)->x, 1);
  EXPECT_TRUE(world.resource<HeldFocus>().state.has_value());
}

TEST(QueryDeathTest, StateUsedWithAnotherWorldStops) {
  World one;
  World two;
  QueryState<const Position&> state(one);
  // EXPECT_DEATH runs the statement in a child process and matches its error output, so the test
  // program itself carries on.
  EXPECT_DEATH(state.query(two), "Encountered a mismatched World");
}

}  // namespace
}  // namespace ov_ecs
