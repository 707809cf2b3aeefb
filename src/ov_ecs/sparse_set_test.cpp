#include "ov_ecs/sparse_set.hpp"

#include "ov_ecs/commands.hpp"
#include "ov_ecs/query.hpp"
#include "ov_ecs/world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ov_ecs {
namespace {

struct Position {
  int x = 0;
};
struct Velocity {
  int x = 0;
};

// The components added and removed in the scenarios, once in tables and once in sparse sets. Burn holds a string,
// so that moves and drops of a value that owns memory are checked (by the sanitizers) as well.
template <Storage S>
struct Stun {
  int power = 0;
  static constexpr Storage kStorage = S;
  friend bool operator==(const Stun&, const Stun&) = default;
};
template <Storage S>
struct Burn {
  std::string source;
  static constexpr Storage kStorage = S;
};

// Ids are handed out at first use; registering these first keeps Position and Velocity before both kinds of Stun
// and Burn, so that the two runs order their hooks the same way.
bool register_types() {
  type_id<Position>();
  type_id<Velocity>();
  type_id<Stun<Storage::Table>>();
  type_id<Burn<Storage::Table>>();
  type_id<Stun<Storage::SparseSet>>();
  type_id<Burn<Storage::SparseSet>>();
  return true;
}
[[maybe_unused]] const bool g_registered = register_types();

std::vector<std::string>* g_log = nullptr;

template <class T>
void log_event(const char* event, Entity entity) {
  g_log->push_back(fmt::format("{} {} {}", event, info_of(type_id<T>()).short_name.substr(0, 4), entity));
}

template <class T>
void on_add_hook(DeferredWorld&, Entity e) {
  log_event<T>("hook add", e);
}
template <class T>
void on_remove_hook(DeferredWorld& world, Entity e) {
  // Reads the value that is about to go, which must still be in place.
  log_event<T>(world.get<T>(e) != nullptr ? "hook remove, present" : "hook remove, missing", e);
}

template <class T>
void watch(World& world, std::vector<std::string>& log) {
  world.set_component_hooks<T>({.on_add = &on_add_hook<T>, .on_remove = &on_remove_hook<T>});
  for (const auto& [event, name] :
       {std::pair{ComponentEvent::Add, "add"}, std::pair{ComponentEvent::Insert, "insert"},
        std::pair{ComponentEvent::Replace, "replace"}, std::pair{ComponentEvent::Remove, "remove"}}) {
    world.add_observer<T>(event, [&log, name](DeferredWorld&, Entity e) {
      log.push_back(fmt::format("{} {} {}", name, info_of(type_id<T>()).short_name.substr(0, 4), e));
    });
  }
}

std::string ticks_text(std::optional<ComponentTicks> ticks) {
  return ticks ? fmt::format("{}/{}", ticks->added, ticks->changed) : std::string("none");
}

// Every observable result of one scenario, written as text: values, ticks, hooks and observers in order, removal
// records, query results and look-ups. Query results are sorted: a table component moves its entity to another
// table where a sparse one does not, so the two kinds visit entities in different orders (each in its tables'
// order, checked on its own below).
template <Storage S>
std::vector<std::string> run_scenario() {
  using StunS = Stun<S>;
  using BurnS = Burn<S>;
  std::vector<std::string> log;
  g_log = &log;
  World world;
  watch<StunS>(world, log);
  watch<BurnS>(world, log);
  watch<Position>(world, log);
  const auto stun_reader = world.add_removal_reader(type_id<StunS>());
  const auto burn_reader = world.add_removal_reader(type_id<BurnS>());
  QueryState<Entity, Changed<StunS>> changed_stuns(world);
  QueryState<Entity, Added<BurnS>> added_burns(world);

  const Entity a = world.spawn(Position{0});
  const Entity b = world.spawn(Position{1}, StunS{1});
  const Entity c = world.spawn(std::tuple{Position{2}, Velocity{2}}, BurnS{"c"});
  const Entity d = world.spawn(Position{3});
  const Entity e = world.spawn(StunS{4}, BurnS{"e"});  // only sparse components, when sparse
  world.increment_change_tick();

  world.insert(a, StunS{10});
  world.insert(d, StunS{30}, BurnS{"d"});
  world.insert(b, StunS{11});                            // replaces
  world.insert(c, Velocity{5}, BurnS{"c2"}, StunS{22});  // replaces two, adds one
  world.entity_mut(e)->insert(Position{4});
  log.push_back("-- inserted");

  auto print_query = [&]<class... Q>(const char* name, QueryState<Q...>& state, auto print) {
    std::vector<std::string> items;
    state.query(world).each([&](auto&&... item) { items.push_back(print(item...)); });
    std::sort(items.begin(), items.end());
    log.push_back(fmt::format("{} {}", name, fmt::join(items, " ")));
  };
  QueryState<Entity, const Position&, const StunS&> pos_stun(world);
  print_query("pos+stun:", pos_stun,
              [](Entity x, const Position& p, const StunS& s) { return fmt::format("{}({},{})", x, p.x, s.power); });
  QueryState<Entity, Option<const BurnS&>, Has<StunS>> optional(world);
  print_query("option burn, has stun:", optional, [](Entity x, const BurnS* burn, bool has) {
    return fmt::format("{}({},{})", x, burn != nullptr ? burn->source : "-", has);
  });
  QueryState<Entity, With<StunS>, Without<BurnS>> stun_not_burn(world);
  print_query("stun without burn:", stun_not_burn, [](Entity x) { return fmt::format("{}", x); });
  QueryState<Entity, Or<With<BurnS>, With<Velocity>>> burn_or_velocity(world);
  print_query("burn or velocity:", burn_or_velocity, [](Entity x) { return fmt::format("{}", x); });
  print_query("changed stun:", changed_stuns, [](Entity x) { return fmt::format("{}", x); });
  print_query("added burn:", added_burns, [](Entity x) { return fmt::format("{}", x); });

  // Writes through the query forms; the changed filter sees exactly the written ones.
  world.increment_change_tick();
  QueryState<Entity, Mut<StunS>> stun_mut(world);
  std::vector<std::string> set;
  stun_mut.query(world).each([&](Entity x, Mut<StunS> s) {
    if (s.set_if_neq(StunS{s.read().power >= 20 ? s.read().power : 20})) set.push_back(fmt::format("{}", x));
  });
  std::sort(set.begin(), set.end());
  log.push_back(fmt::format("set: {}", fmt::join(set, " ")));
  QueryState<Entity, Option<BurnS&>> burn_opt_mut(world);
  burn_opt_mut.query(world).each([&](Entity x, BurnS* burn) {
    if (burn != nullptr && x == c) burn->source += "!";
  });
  QueryState<Entity, Ref<StunS>> stun_ref(world);
  print_query("stun ticks:", stun_ref, [](Entity x, Ref<StunS> s) {
    return fmt::format("{}({} {} {})", x, s->power, ticks_text(s.ticks()), s.is_changed());
  });
  print_query("changed stun:", changed_stuns, [](Entity x) { return fmt::format("{}", x); });
  print_query("added burn:", added_burns, [](Entity x) { return fmt::format("{}", x); });
  QueryState<Entity, StunS&, const Position&> stun_write(world);
  for (auto [x, stun, p] : stun_write.query(world)) stun.power += p.x;
  print_query("changed stun:", changed_stuns, [](Entity x) { return fmt::format("{}", x); });

  // Look-ups through the world and through queries.
  for (const Entity x : {a, b, c, d, e}) {
    const StunS* stun = world.get<StunS>(x);
    const auto* burn = static_cast<const BurnS*>(world.get_by_id(x, type_id<BurnS>()));
    const auto pos_stun_item = pos_stun.query(world).get(x);
    log.push_back(fmt::format(
        "{}: stun {} {} burn {} {} has {} ref {} query {} {}", x, stun != nullptr ? stun->power : -1,
        ticks_text(world.component_ticks<StunS>(x)), burn != nullptr ? burn->source : "-",
        ticks_text(world.component_ticks<BurnS>(x)), world.has<StunS>(x), world.entity(x)->template has<BurnS>(),
        pos_stun_item ? std::get<2>(*pos_stun_item).power : -1, stun_not_burn.query(world).contains(x)));
  }
  world.increment_change_tick();
  world.get_mut<StunS>(a)->power = 7;
  static_cast<BurnS*>(world.get_mut_by_id(d, type_id<BurnS>()))->source = "d2";
  world.get_mut_handle<StunS>(d)->set_if_neq(*world.get<StunS>(d));  // the same value: not marked
  log.push_back(fmt::format("ticks a {} d {} {}", ticks_text(world.component_ticks<StunS>(a)),
                            ticks_text(world.component_ticks<StunS>(d)), ticks_text(world.component_ticks<BurnS>(d))));
  print_query("changed stun:", changed_stuns, [](Entity x) { return fmt::format("{}", x); });
  const auto single = QueryState<Entity, With<BurnS>, With<Velocity>>(world).query(world).single();
  log.push_back(fmt::format("single: {}", single ? fmt::format("{}", std::get<0>(*single)) : "none"));

  // Removals: single, bundle (one present, one absent), take, missing.
  world.remove<StunS>(a);
  world.remove<StunS>(a);
  world.remove<StunS, BurnS, Velocity>(d);
  const std::optional<BurnS> taken = world.take<BurnS>(c);
  log.push_back(fmt::format("taken {}", taken ? taken->source : "-"));
  log.push_back("-- removed");

  // Deferred changes, as a system makes them.
  Commands commands = world.commands();
  commands.entity(a).insert(StunS{40});
  commands.entity(b).remove<StunS>();
  commands.entity(c).insert(BurnS{"c3"}, Position{22});
  commands.entity(e).despawn();
  commands.spawn(Position{9}, StunS{9});
  world.flush();
  log.push_back("-- commands");
  world.despawn(c);
  log.push_back(fmt::format("count {}", pos_stun.query(world).count()));
  print_query("pos+stun:", pos_stun,
              [](Entity x, const Position& p, const StunS& s) { return fmt::format("{}({},{})", x, p.x, s.power); });
  print_query("option burn, has stun:", optional, [](Entity x, const BurnS* burn, bool has) {
    return fmt::format("{}({},{})", x, burn != nullptr ? burn->source : "-", has);
  });
  // An id reused after a despawn carries nothing of the entity before it.
  const Entity reused = world.spawn(Position{100});
  log.push_back(fmt::format("reused {} stun {} burn {}", reused, world.has<StunS>(reused), world.has<BurnS>(reused)));

  for (const auto& [name, type, reader] :
       {std::tuple{"stun", type_id<StunS>(), stun_reader}, std::tuple{"burn", type_id<BurnS>(), burn_reader}}) {
    const World::RemovedLog& removed = *world.removed_log(type);
    std::string line = fmt::format("removed {}:", name);
    for (std::uint64_t i = reader->next; i < removed.end(); ++i) {
      line += fmt::format(" {}", removed.entities[static_cast<std::size_t>(i - removed.base)]);
    }
    log.push_back(line);
  }
  g_log = nullptr;
  return log;
}

TEST(SparseStorage, EveryOperationSeesWhatTheTableKindSees) {
  const std::vector<std::string> table = run_scenario<Storage::Table>();
  const std::vector<std::string> sparse = run_scenario<Storage::SparseSet>();
  ASSERT_EQ(sparse.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(sparse[i], table[i]) << "line " << i;
  // A few lines pinned, so that a fault the two kinds shared would show too.
  const auto has_line = [&](const std::string& line) {
    return std::find(table.begin(), table.end(), line) != table.end();
  };
  EXPECT_TRUE(has_line("stun without burn: 0v0 1v0")) << fmt::format("{}", fmt::join(table, "\n"));
  // Burn is replaced, then Stun added: the replace before the write, the add and both inserts after it.
  const auto replace = std::find(table.begin(), table.end(), "replace Burn 2v0");
  ASSERT_GE(table.end() - replace, 5);
  EXPECT_EQ(std::vector<std::string>(replace, replace + 5),
            (std::vector<std::string>{"replace Burn 2v0", "hook add Stun 2v0", "add Stun 2v0", "insert Stun 2v0",
                                      "insert Burn 2v0"}));
  EXPECT_TRUE(has_line("taken c2!"));
  EXPECT_TRUE(has_line("single: 2v0"));
  EXPECT_TRUE(has_line("set: 0v0 1v0 4v0"));
  EXPECT_TRUE(has_line("removed stun: 0v0 3v0 1v0 4v0 2v0"));
  EXPECT_TRUE(has_line("removed burn: 3v0 2v0 4v0 2v0"));
  EXPECT_TRUE(has_line("reused 2v1 stun false burn false"));
}

TEST(SparseStorage, AddingOrRemovingKeepsTheRowAndTheTable) {
  World world;
  const Entity a = world.spawn(Position{1}, Velocity{1});
  const Entity b = world.spawn(Position{2}, Velocity{2});
  const EntityLocation before = world.location(a);
  const std::uint32_t tables = world.archetype_count();
  world.insert(a, Stun<Storage::SparseSet>{5});
  world.insert(b, Stun<Storage::SparseSet>{6}, Position{3});
  EXPECT_EQ(world.location(a).archetype, before.archetype);
  EXPECT_EQ(world.location(a).row, before.row);
  world.remove<Stun<Storage::SparseSet>>(a);
  EXPECT_EQ(world.location(a).row, before.row);
  EXPECT_EQ(world.archetype_count(), tables);
  EXPECT_EQ(world.get<Stun<Storage::SparseSet>>(b)->power, 6);
  EXPECT_EQ(world.get<Position>(b)->x, 3);
}

// Many values, removed in an order that moves the last slot into every gap: each entity keeps its own value.
TEST(SparseStorage, SwapRemovalKeepsEachEntitysValue) {
  using S = Burn<Storage::SparseSet>;
  World world;
  std::vector<Entity> entities;
  for (int i = 0; i < 10'000; ++i) entities.push_back(world.spawn(Position{i}, S{std::to_string(i)}));
  for (std::size_t i = 0; i < entities.size(); i += 3) world.remove<S>(entities[i]);
  for (std::size_t i = 1; i < entities.size(); i += 3) world.despawn(entities[i]);
  int seen = 0;
  QueryState<Entity, const Position&, const S&> state(world);
  state.query(world).each([&](Entity, const Position& p, const S& s) {
    EXPECT_EQ(s.source, std::to_string(p.x));
    EXPECT_EQ(p.x % 3, 2);
    ++seen;
  });
  EXPECT_EQ(seen, 3333);
  for (std::size_t i = 2; i < entities.size(); i += 3) {
    const std::optional<S> taken = world.take<S>(entities[i]);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->source, std::to_string(i));
  }
  EXPECT_TRUE(state.query(world).empty());
}

// The schedule keeps systems apart on what they read and write; a sparse type counts as a table one does.
TEST(SparseStorage, QueryAccessNamesTheSparseType) {
  using S = Stun<Storage::SparseSet>;
  World world;
  const TypeId s = type_id<S>();
  const FilteredAccess writes = QueryState<S&>(world).access();
  const FilteredAccess reads = QueryState<const Position&, Option<const S&>>(world).access();
  const FilteredAccess changed = QueryState<Entity, Changed<S>>(world).access();
  const FilteredAccess without = QueryState<Position&, Without<S>>(world).access();
  EXPECT_TRUE(writes.writes.contains(s));
  EXPECT_TRUE(reads.reads.contains(s));
  EXPECT_EQ(writes.conflicts(reads), std::vector<TypeId>{s});
  EXPECT_EQ(writes.conflicts(changed), std::vector<TypeId>{s});
  // A writer of S and a query of entities without S never meet.
  const FilteredAccess writes_with_position = QueryState<S&, Position&>(world).access();
  EXPECT_TRUE(writes_with_position.conflicts(without).empty());
}

TEST(SparseStorage, IterationOrderIsTheTablesOrder) {
  using S = Stun<Storage::SparseSet>;
  World world;
  std::vector<Entity> expected;
  for (int i = 0; i < 20; ++i) {
    const Entity e = i % 2 == 0 ? world.spawn(Position{i}) : world.spawn(Position{i}, Velocity{i});
    // Added in the reverse of the rows' order, so the set's own order differs from the tables'.
    if (i % 3 != 0) expected.push_back(e);
  }
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) world.insert(*it, S{world.get<Position>(*it)->x});
  std::vector<Entity> table_order;
  QueryState<Entity, const Position&> all(world);
  for (auto [e, p] : all.query(world)) {
    if (p.x % 3 != 0) table_order.push_back(e);
  }
  std::vector<Entity> seen;
  QueryState<Entity, const S&, const Position&> state(world);
  for (auto [e, s, p] : state.query(world)) {
    EXPECT_EQ(s.power, p.x);
    seen.push_back(e);
  }
  EXPECT_EQ(seen, table_order);
}

}  // namespace
}  // namespace ov_ecs
