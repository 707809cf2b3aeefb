/*
 * Collects systems, labelled sets and orderings, turns them into a fixed sequence of steps and
 * runs that sequence on a world, one system after another. Adding or configuring only records
 * nodes, memberships and dependencies and clears built_; the next initialize or run does the
 * checking and planning. The build flattens the set hierarchy, replaces orderings on sets by
 * orderings between systems, sorts them, and uses reachability to find unordered conflicts and to
 * place the points where deferred work is applied. Systems and sets are referred to by their
 * index, so both lists only grow.
 */
#include "ov_ecs/schedule.hpp"

#include "ov_base/fatal.hpp"
#include "ov_ecs/access.hpp"

#include <algorithm>
#include <optional>
#include <queue>
#include <string_view>

namespace ov_ecs {

namespace internal {

// Cuts the name of a template argument out of a compiler's function signature text: "f() [V =
// &ns::step]" gives "ns::step". Without a "V = " or "F = " marker the whole input comes back. The
// result is a view into the input and must not outlive it.
std::string_view value_name_from_pretty(std::string_view pretty) {
  std::size_t start = pretty.find("V = ");
  if (start == std::string_view::npos) start = pretty.find("F = ");
  if (start == std::string_view::npos) return pretty;
  // Both markers are four characters long, so one offset serves either.
  start += 4;
  std::size_t end = pretty.find_first_of(";]", start);
  if (end == std::string_view::npos) end = pretty.size();
  std::string_view name = pretty.substr(start, end - start);
  if (!name.empty() && name.front() == '&') name.remove_prefix(1);
  return name;
}

// A square matrix of bits: row i holds the nodes related to node i.
class BitMatrix {
 public:
  // Rounds each row up to whole 64-bit words: n = 65 takes two words a row. bits_ is sized from
  // words_, so words_ must stay declared before it, because members are initialized in declaration
  // order.
  explicit BitMatrix(std::size_t n) : n_(n), words_((n + 63) / 64), bits_(n * words_, 0) {}
  // Column 70 is bit 6 of the row's second word. The one must be 64 bits wide, or shifts of 32 and
  // more would be undefined. Indices are not range-checked here or in clear and get.
  void set(std::size_t i, std::size_t j) { bits_[i * words_ + j / 64] |= std::uint64_t{1} << (j % 64); }
  void clear(std::size_t i, std::size_t j) { bits_[i * words_ + j / 64] &= ~(std::uint64_t{1} << (j % 64)); }
  bool get(std::size_t i, std::size_t j) const { return ((bits_[i * words_ + j / 64] >> (j % 64)) & 1) != 0; }
  // Row i |= row j.
  void merge_row(std::size_t i, std::size_t j) {
    // Works on 64 columns at a time, which keeps the closure computations built on it cheap. Both
    // rows have the same number of words.
    for (std::size_t w = 0; w < words_; ++w) bits_[i * words_ + w] |= bits_[j * words_ + w];
  }
  std::size_t size() const { return n_; }

 private:
  std::size_t n_;
  std::size_t words_;
  std::vector<std::uint64_t> bits_;
};

// What the set hierarchy holds: each set's direct child sets, the sets each holds directly or through others,
// and the systems each holds directly or through others (ascending).
struct SetHierarchy {
  std::vector<std::vector<std::uint32_t>> child_sets;
  BitMatrix set_sets;
  std::vector<std::vector<std::uint32_t>> members;
};

}  // namespace internal

namespace {

// Kahn's algorithm, taking the lowest ready index first so that unrelated nodes keep their order of addition.
// Returns the order, shorter than n when the graph has a cycle.
std::vector<std::uint32_t> topological_order(const std::vector<std::vector<std::uint32_t>>& successors) {
  const std::size_t n = successors.size();
  std::vector<std::uint32_t> indegree(n, 0);
  for (const auto& next : successors) {
    // An edge listed twice is counted twice here and taken off twice below, so duplicate edges do
    // no harm.
    for (std::uint32_t j : next) ++indegree[j];
  }
  // std::greater turns the queue into a min-heap, so top is the lowest ready index. This makes the
  // order depend only on the input.
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> ready;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (indegree[i] == 0) ready.push(i);
  }
  std::vector<std::uint32_t> order;
  order.reserve(n);
  while (!ready.empty()) {
    const std::uint32_t i = ready.top();
    ready.pop();
    order.push_back(i);
    for (std::uint32_t j : successors[i]) {
      // A node becomes ready when its last predecessor is placed. Nodes on a cycle, or behind one,
      // never get here, which is what makes the result short.
      if (--indegree[j] == 0) ready.push(j);
    }
  }
  return order;
}

// One cycle among the nodes that a topological sort could not place, as a list of nodes (first repeated last).
std::vector<std::uint32_t> find_cycle(const std::vector<std::vector<std::uint32_t>>& successors,
                                      const std::vector<std::uint32_t>& placed) {
  const std::size_t n = successors.size();
  std::vector<bool> done(n, false);
  for (std::uint32_t i : placed) done[i] = true;
  // Walk forward through unplaced nodes: each has an unplaced predecessor, so walking successors that are
  // unplaced and can reach back eventually repeats a node. Use DFS with colours.
  std::vector<std::uint8_t> colour(n, 0);
  std::vector<std::uint32_t> stack;
  std::vector<std::uint32_t> cycle;
  // Colour 0 is unvisited, 1 is on the current path and 2 is finished without finding a cycle. The
  // lambda takes itself as a parameter in order to recurse, and the recursion can go as deep as
  // there are unplaced nodes.
  auto dfs = [&](auto& self, std::uint32_t i) -> bool {
    colour[i] = 1;
    stack.push_back(i);
    for (std::uint32_t j : successors[i]) {
      if (done[j]) continue;
      // Meeting a node of the current path closes a cycle. With 2, 5, 7 on the stack and an edge
      // from 7 to 5, the result is 5, 7, 5; the lead-in node 2 is left out.
      if (colour[j] == 1) {
        auto it = std::find(stack.begin(), stack.end(), j);
        cycle.assign(it, stack.end());
        cycle.push_back(j);
        return true;
      }
      if (colour[j] == 0 && self(self, j)) return true;
    }
    stack.pop_back();
    colour[i] = 2;
    return false;
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    // A node that only lies behind a cycle is unplaced too, and a search from it may find nothing,
    // so the loop goes on with the next unvisited node until one search succeeds.
    if (!done[i] && colour[i] == 0 && dfs(dfs, i)) break;
  }
  return cycle;
}

}  // namespace

SystemConfigs::SystemConfigs(std::unique_ptr<System> system, SetLabel self)
    : system_(std::move(system)), self_(std::move(self)) {}

// Leaves system_ null. add_configs uses that to tell a group from a single system.
SystemConfigs SystemConfigs::group(std::vector<SystemConfigs> children, bool chained) {
  SystemConfigs out;
  out.children_ = std::move(children);
  out.chained_ = chained;
  return out;
}

Schedule::Schedule(std::string name) : name_(std::move(name)) {}
Schedule::Schedule(Schedule&&) noexcept = default;
Schedule& Schedule::operator=(Schedule&&) noexcept = default;
Schedule::~Schedule() = default;

// Finds a label or registers it, so merely naming a set in an ordering creates it, without
// members. sets_ and implicit_set_ must grow together because both are read with the same index.
// An index stays valid since entries are only appended.
std::uint32_t Schedule::set_index(const SetLabel& label) {
  for (std::uint32_t i = 0; i < sets_.size(); ++i) {
    if (sets_[i] == label) return i;
  }
  sets_.push_back(label);
  implicit_set_.push_back(false);
  return static_cast<std::uint32_t>(sets_.size() - 1);
}

// Adds a single system or, recursively, a whole group, and returns the indices of the systems
// added. The systems are moved out of the configs, leaving those without them.
std::vector<std::uint32_t> Schedule::add_configs(SystemConfigs& configs) {
  std::vector<std::uint32_t> added;
  if (configs.system_ != nullptr) {
    const auto index = static_cast<std::uint32_t>(systems_.size());
    systems_.push_back(std::move(configs.system_));
    const std::uint32_t self = set_index(configs.self_);
    // Marks the set as a system's own label. Redundancy and ambiguity reports treat such sets
    // differently from sets a user placed the system in.
    implicit_set_[self] = true;
    hierarchy_.emplace_back(self, NodeRef::system(index));
    added.push_back(index);
  } else {
    std::vector<std::uint32_t> previous;
    for (SystemConfigs& child : configs.children_) {
      std::vector<std::uint32_t> members = add_configs(child);
      if (configs.chained_) {
        if (!previous.empty() && !members.empty()) {
          // One ordering covers the whole link between two neighbours: a group of two followed by
          // a group of three records six dependencies under a single ordering number.
          const std::uint32_t link = new_ordering(OrderingWord::Chain);
          for (std::uint32_t a : previous) {
            for (std::uint32_t b : members) dependencies_.push_back({NodeRef::system(a), NodeRef::system(b), link});
          }
        }
        // An empty child does not break the chain. In A, (nothing), B the previous members are
        // still those of A, so A is linked to B.
        if (!members.empty()) previous = members;
      }
      added.insert(added.end(), members.begin(), members.end());
    }
  }
  // added holds the systems of nested groups as well, so a set given to an outer group reaches the
  // systems at every depth below it.
  for (std::uint32_t system : added) {
    for (const SetLabel& set : configs.in_sets_) hierarchy_.emplace_back(set_index(set), NodeRef::system(system));
  }
  // An empty group has nothing to order, so its before and after labels are not registered as sets
  // and no ordering numbers are used up.
  if (added.empty()) return added;
  // One ordering per label, whatever the size of the group, so that a group is judged as a whole when looking
  // for orderings that others imply.
  for (const SetLabel& other : configs.before_) {
    const std::uint32_t ordering = new_ordering(OrderingWord::Before);
    const NodeRef set = NodeRef::set(set_index(other));
    for (std::uint32_t system : added) dependencies_.push_back({NodeRef::system(system), set, ordering});
  }
  for (const SetLabel& other : configs.after_) {
    const std::uint32_t ordering = new_ordering(OrderingWord::After);
    const NodeRef set = NodeRef::set(set_index(other));
    for (std::uint32_t system : added) dependencies_.push_back({set, NodeRef::system(system), ordering});
  }
  return added;
}

Schedule& Schedule::add_systems(SystemConfigs configs) {
  add_configs(configs);
  // Invalidates the plan; the next run initializes the systems and builds again before running any
  // step.
  built_ = false;
  return *this;
}

Schedule& Schedule::configure_sets(SetConfigs configs) {
  std::vector<std::uint32_t> indices;
  // The labels are registered first, so sets listed together get their indices in the order
  // listed, ahead of parents or neighbours that are new.
  for (const SetLabel& label : configs.labels_) indices.push_back(set_index(label));
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const std::uint32_t s = indices[k];
    if (configs.chained_ && k > 0) {
      // Only neighbours are linked. Longer orders follow from the links, even across a set without
      // members, since system_successors passes order through an empty set.
      dependencies_.push_back({NodeRef::set(indices[k - 1]), NodeRef::set(s), new_ordering(OrderingWord::Chain)});
    }
    for (const SetLabel& parent : configs.in_sets_) hierarchy_.emplace_back(set_index(parent), NodeRef::set(s));
  }
  if (!indices.empty()) {
    for (const SetLabel& other : configs.before_) {
      const std::uint32_t ordering = new_ordering(OrderingWord::Before);
      const NodeRef set = NodeRef::set(set_index(other));
      for (std::uint32_t s : indices) dependencies_.push_back({NodeRef::set(s), set, ordering});
    }
    for (const SetLabel& other : configs.after_) {
      const std::uint32_t ordering = new_ordering(OrderingWord::After);
      const NodeRef set = NodeRef::set(set_index(other));
      for (std::uint32_t s : indices) dependencies_.push_back({set, NodeRef::set(s), ordering});
    }
  }
  built_ = false;
  return *this;
}

std::string Schedule::system_display_name(std::uint32_t system) const {
  const std::string& name = systems_[system]->name();
  return settings_.use_shortnames ? shorten_type_name(name) : name;
}

std::string Schedule::type_display_name(TypeId type) const {
  return settings_.use_shortnames ? info_of(type).short_name : info_of(type).name;
}

// Returns the position of the word in orderings_. Dependencies carry this number, so that those
// coming from one call can be judged and reported together.
std::uint32_t Schedule::new_ordering(OrderingWord word) {
  orderings_.push_back(word);
  return static_cast<std::uint32_t>(orderings_.size() - 1);
}

// The orderings are checked on a graph of ports: a system is one node; a set is two, its start and its end, the
// start joined to the end. Each member (system or set) lies between the start and the end of every set that
// holds it directly, and "a before b" joins a (or the end of set a) to b (or the start of set b). A path from
// one port to another is then an order that the orderings and memberships impose, and an ordering is implied by
// the others when its second node stays reachable from its first without its own edges. The orderings are
// judged from the last given to the first, each against those still kept, so of two copies of one ordering only
// the later one is reported. They are listed in the order they were given.
std::string Schedule::redundant_orderings() const {
  // Marks arcs that belong to no ordering and so can never be dropped. Further down it also stands
  // for "no search made yet", since it is not a valid port.
  constexpr std::uint32_t kMembership = 0xFFFF'FFFF;
  const auto n = static_cast<std::uint32_t>(systems_.size());
  const auto m = static_cast<std::uint32_t>(sets_.size());
  const std::uint32_t node_count = n + 2 * m;
  // Ports are laid out as systems, set starts, set ends. With 3 systems and 2 sets the starts are
  // 3 and 4 and the ends are 5 and 6.
  auto start = [&](std::uint32_t s) { return n + s; };
  auto end = [&](std::uint32_t s) { return n + m + s; };
  auto out_port = [&](NodeRef r) { return r.is_set ? end(r.index) : r.index; };
  auto in_port = [&](NodeRef r) { return r.is_set ? start(r.index) : r.index; };
  auto port_name = [&](std::uint32_t v) {
    if (v < n) return system_display_name(v);
    // The two ports of a set share one name, which lets the path listing below merge them into a
    // single entry.
    return set_display_name(v < n + m ? v - n : v - n - m);
  };
  auto ref_name = [&](NodeRef r) { return r.is_set ? set_display_name(r.index) : system_display_name(r.index); };

  struct Arc {
    std::uint32_t to;
    std::uint32_t ordering;  // kMembership for the arcs of sets and memberships
  };
  std::vector<std::vector<Arc>> arcs(node_count);
  for (std::uint32_t s = 0; s < m; ++s) arcs[start(s)].push_back({end(s), kMembership});
  for (const auto& [parent, child] : hierarchy_) {
    arcs[start(parent)].push_back({in_port(child), kMembership});
    arcs[out_port(child)].push_back({end(parent), kMembership});
  }
  // A system's own set (the label of a function or a named lambda) stands for its systems: an ordering against
  // it is an ordering against each of them.
  std::vector<std::vector<NodeRef>> own_members(m);
  for (const auto& [parent, child] : hierarchy_) {
    if (implicit_set_[parent]) own_members[parent].push_back(child);
  }
  auto expand = [&](NodeRef r) {
    // A set that is not a system's own label stays one node here, and its members are covered by
    // the membership arcs instead.
    return r.is_set && !own_members[r.index].empty() ? own_members[r.index] : std::vector<NodeRef>{r};
  };
  // edges holds the port pairs used for the search, after own labels are expanded. written keeps
  // the dependencies as given, for the message.
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> edges(orderings_.size());
  std::vector<std::vector<const Dependency*>> written(orderings_.size());
  for (const Dependency& d : dependencies_) {
    written[d.ordering].push_back(&d);
    for (NodeRef a : expand(d.first)) {
      for (NodeRef b : expand(d.second)) {
        arcs[out_port(a)].push_back({in_port(b), d.ordering});
        edges[d.ordering].emplace_back(out_port(a), in_port(b));
      }
    }
  }

  std::vector<bool> dropped(orderings_.size(), false);
  // Each search has its own number, so starting a new one needs no clearing of this array. Numbers
  // begin at 1, and 0 means never reached.
  std::vector<std::uint32_t> visited(node_count, 0);  // the search that last reached each node
  std::vector<std::uint32_t> came_from(node_count, 0);
  std::vector<std::uint32_t> queue;
  queue.reserve(node_count);
  std::uint32_t search = 0;
  auto reach_from = [&](std::uint32_t from) {
    ++search;
    queue.assign(1, from);
    visited[from] = search;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const std::uint32_t v = queue[head];
      for (const Arc& arc : arcs[v]) {
        // Skips the ordering under test and those already found redundant. The arcs stay in place,
        // so an ordering can be put back by clearing its flag.
        if (visited[arc.to] == search || (arc.ordering != kMembership && dropped[arc.ordering])) continue;
        visited[arc.to] = search;
        came_from[arc.to] = v;
        queue.push_back(arc.to);
      }
    }
  };

  std::vector<std::string> lines;
  // Given A before B, B before C and A before C, the last is tried first: C is still reached
  // through B, so it stays dropped and is reported. The other two then have no other path and are
  // kept. The decrement inside the condition lets an unsigned counter reach index 0.
  for (std::uint32_t o = static_cast<std::uint32_t>(orderings_.size()); o-- > 0;) {
    if (edges[o].empty()) continue;
    dropped[o] = true;
    bool implied = true;
    std::vector<std::string> through;
    std::uint32_t searched = kMembership;
    for (std::size_t e = 0; e < edges[o].size() && implied; ++e) {
      const auto [from, to] = edges[o][e];
      // Edges of one ordering often share their first node in a row, so the last search is reused
      // until that node changes.
      if (from != searched) {
        reach_from(from);
        searched = from;
      }
      implied = visited[to] == search;
      // Only the first edge supplies the path for the message. It must be read now, because the
      // next search overwrites came_from.
      if (implied && e == 0) {
        // The names along the path, each once, without the ordering's own two nodes.
        std::vector<std::uint32_t> path{to};
        while (path.back() != from) path.push_back(came_from[path.back()]);
        const std::string first = port_name(from);
        const std::string second = port_name(to);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
          std::string name = port_name(*it);
          if (name == first || name == second || (!through.empty() && through.back() == name)) continue;
          through.push_back(std::move(name));
        }
      }
    }
    if (!implied) {
      // One edge without another path is enough to keep the whole ordering, and it then counts as
      // a path for the earlier ones still to be judged.
      dropped[o] = false;
      continue;
    }
    std::string firsts;
    std::string seconds;
    std::vector<std::pair<bool, std::uint32_t>> named_firsts;
    std::vector<std::pair<bool, std::uint32_t>> named_seconds;
    auto add_name = [&](std::string& names, std::vector<std::pair<bool, std::uint32_t>>& named, NodeRef r) {
      const std::pair<bool, std::uint32_t> key(r.is_set, r.index);
      if (std::find(named.begin(), named.end(), key) != named.end()) return;
      named.push_back(key);
      names += (names.empty() ? "" : ", ") + ref_name(r);
    };
    for (const Dependency* d : written[o]) {
      add_name(firsts, named_firsts, d->first);
      add_name(seconds, named_seconds, d->second);
    }
    // An "after" is stored with its set first and the system second, so the names are swapped back
    // to match how it was given.
    std::string line = orderings_[o] == OrderingWord::After ? fmt::format("\n -- {} after {}", seconds, firsts)
                                                            : fmt::format("\n -- {} before {}", firsts, seconds);
    if (through.empty()) {
      line += " (already ordered directly)";
    } else {
      std::string joined;
      for (const std::string& name : through) joined += (joined.empty() ? "" : ", ") + name;
      line += fmt::format(" (implied through {})", joined);
    }
    lines.push_back(std::move(line));
  }
  std::string text;
  // The lines were gathered from last to first; reading them backwards restores the order given.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) text += *it;
  return text;
}

std::expected<void, ScheduleBuildError> Schedule::initialize(World& world) {
  // Must come before build, which reads the access, errors and deferred flag from each system's
  // meta. It also runs when the plan is still valid, so that a run on another world initializes
  // the systems for that world and keeps the plan.
  for (auto& system : systems_) system->initialize(world);
  world_id_ = world.id();
  if (built_) return {};
  auto result = build();
  // After a failed build the flag stays false, so the next initialize or run tries again.
  if (result) built_ = true;
  return result;
}

std::string Schedule::set_display_name(std::uint32_t set) const {
  return settings_.use_shortnames ? sets_[set].short_name() : sets_[set].name();
}

std::expected<void, ScheduleBuildError> Schedule::check_system_parameters() const {
  std::string problems;
  // Gathers the errors of all systems into one message instead of stopping at the first.
  for (std::uint32_t i = 0; i < systems_.size(); ++i) {
    for (const std::string& error : systems_[i]->meta().errors) {
      problems += fmt::format("\n -- system {}: {}", system_display_name(i), error);
    }
  }
  if (problems.empty()) return {};
  return std::unexpected(
      ScheduleBuildError{ScheduleBuildError::Kind::SystemParameters,
                         fmt::format("schedule \"{}\": systems with conflicting parameters:{}", name_, problems)});
}

std::expected<internal::SetHierarchy, ScheduleBuildError> Schedule::build_hierarchy() const {
  const auto n = static_cast<std::uint32_t>(systems_.size());
  const auto m = static_cast<std::uint32_t>(sets_.size());
  internal::SetHierarchy out{std::vector<std::vector<std::uint32_t>>(m), internal::BitMatrix(m),
                             std::vector<std::vector<std::uint32_t>>(m)};
  for (const auto& [parent, child] : hierarchy_) {
    if (child.is_set) out.child_sets[parent].push_back(child.index);
  }
  // Places each set ahead of the sets it contains. A short result means that some set contains
  // itself, directly or through others.
  const std::vector<std::uint32_t> set_order = topological_order(out.child_sets);
  if (set_order.size() < m) {
    std::string text;
    for (std::uint32_t s : find_cycle(out.child_sets, set_order)) {
      text += (text.empty() ? "" : " contains ") + set_display_name(s);
    }
    return std::unexpected(
        ScheduleBuildError{ScheduleBuildError::Kind::HierarchyCycle,
                           fmt::format("schedule \"{}\": the sets contain each other: {}", name_, text)});
  }
  std::vector<std::vector<bool>> holds(m, std::vector<bool>(n, false));
  for (const auto& [parent, child] : hierarchy_) {
    if (!child.is_set) holds[parent][child.index] = true;
  }
  // Goes from the innermost sets outwards, so a child's row is complete when its parent takes it
  // over. If A holds B and B holds C with system 4, then C passes 4 to B before B passes it to A.
  for (auto it = set_order.rbegin(); it != set_order.rend(); ++it) {
    const std::uint32_t s = *it;
    for (std::uint32_t c : out.child_sets[s]) {
      out.set_sets.set(s, c);
      out.set_sets.merge_row(s, c);
      for (std::uint32_t i = 0; i < n; ++i) {
        if (holds[c][i]) holds[s][i] = true;
      }
    }
  }
  // Scanning systems by index leaves each member list ascending and free of duplicates; the binary
  // searches in the reports depend on that.
  for (std::uint32_t s = 0; s < m; ++s) {
    for (std::uint32_t i = 0; i < n; ++i) {
      if (holds[s][i]) out.members[s].push_back(i);
    }
  }
  return out;
}

std::expected<void, ScheduleBuildError> Schedule::report_redundant_memberships(
    const internal::SetHierarchy& sets) const {
  if (settings_.hierarchy_detection == LogLevel::Ignore) return {};
  std::string redundant;
  for (const auto& [parent, child] : hierarchy_) {
    // A system's membership in its own label was not written by the user, so it is not reported.
    if (implicit_set_[parent]) continue;
    for (std::uint32_t other : sets.child_sets[parent]) {
      // The direct membership under test must not serve as its own proof.
      if (child.is_set && other == child.index) continue;
      const bool implied =
          child.is_set ? sets.set_sets.get(other, child.index)
                       : std::binary_search(sets.members[other].begin(), sets.members[other].end(), child.index);
      if (implied) {
        redundant += fmt::format("\n -- {} is in {} directly and through {}",
                                 child.is_set ? set_display_name(child.index) : system_display_name(child.index),
                                 set_display_name(parent), set_display_name(other));
        // One line per membership is enough, even if several sibling sets imply it.
        break;
      }
    }
  }
  if (redundant.empty()) return {};
  const std::string text = fmt::format("schedule \"{}\": redundant set memberships:{}", name_, redundant);
  if (settings_.hierarchy_detection == LogLevel::Error) {
    return std::unexpected(ScheduleBuildError{ScheduleBuildError::Kind::HierarchyRedundancy, text});
  }
  warn(text);
  return {};
}

// Turns orderings on sets into edges between systems. Set nodes are removed one at a time, joining
// what comes before a set to its members and its members to what comes after.
std::expected<std::vector<std::vector<std::uint32_t>>, ScheduleBuildError> Schedule::system_successors(
    const internal::SetHierarchy& sets) const {
  using Kind = ScheduleBuildError::Kind;
  const auto n = static_cast<std::uint32_t>(systems_.size());
  const auto m = static_cast<std::uint32_t>(sets_.size());
  const std::uint32_t k = n + m;
  internal::BitMatrix edge(k);
  auto node = [&](NodeRef r) { return r.is_set ? n + r.index : r.index; };
  auto node_name = [&](std::uint32_t v) { return v < n ? system_display_name(v) : set_display_name(v - n); };
  for (const Dependency& d : dependencies_) edge.set(node(d.first), node(d.second));
  for (std::uint32_t s = 0; s < m; ++s) {
    const std::uint32_t v = n + s;
    std::vector<std::uint32_t> preds;
    std::vector<std::uint32_t> succs;
    // The neighbours are collected before anything is cleared. They may themselves be sets, and
    // edges to a set with a higher index are resolved when its turn comes.
    for (std::uint32_t u = 0; u < k; ++u) {
      if (edge.get(u, v)) preds.push_back(u);
      if (edge.get(v, u)) succs.push_back(u);
    }
    for (std::uint32_t u : preds) edge.clear(u, v);
    for (std::uint32_t u : succs) edge.clear(v, u);
    // An empty set still passes order on: with A before S and S before B, A is joined to B
    // directly.
    if (sets.members[s].empty()) {
      for (std::uint32_t p : preds) {
        for (std::uint32_t q : succs) edge.set(p, q);
      }
    } else {
      for (std::uint32_t t : sets.members[s]) {
        for (std::uint32_t p : preds) edge.set(p, t);
        for (std::uint32_t q : succs) edge.set(t, q);
      }
    }
    for (std::uint32_t p : preds) {
      // A system placed before a set that holds it gets an edge to itself here. Checking now lets
      // the message name the set responsible.
      if (edge.get(p, p)) {
        return std::unexpected(ScheduleBuildError{
            Kind::DependencyCycle, fmt::format("schedule \"{}\": {} is ordered before itself (through {})", name_,
                                               node_name(p), set_display_name(s))});
      }
    }
  }
  std::vector<std::vector<std::uint32_t>> successors(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = 0; j < n; ++j) {
      if (!edge.get(i, j)) continue;
      // Catches self-edges the check above does not see. A system ordered after a set that holds
      // it is a successor and not a predecessor of that set.
      if (i == j) {
        return std::unexpected(ScheduleBuildError{
            Kind::DependencyCycle,
            fmt::format("schedule \"{}\": system {} is ordered before itself", name_, system_display_name(i))});
      }
      successors[i].push_back(j);
    }
  }
  return successors;
}

std::expected<std::vector<std::uint32_t>, ScheduleBuildError> Schedule::order_systems(
    const std::vector<std::vector<std::uint32_t>>& successors) const {
  std::vector<std::uint32_t> order = topological_order(successors);
  // All systems placed means there is no cycle. Otherwise the message spells one out, such as a ->
  // b -> a.
  if (order.size() == systems_.size()) return order;
  std::string text;
  for (std::uint32_t i : find_cycle(successors, order)) text += (text.empty() ? "" : " -> ") + system_display_name(i);
  return std::unexpected(
      ScheduleBuildError{ScheduleBuildError::Kind::DependencyCycle,
                         fmt::format("schedule \"{}\": the systems are ordered in a cycle: {}", name_, text)});
}

std::expected<void, ScheduleBuildError> Schedule::report_redundant_orderings() const {
  // Returns before the graph search, so an ignored check costs nothing.
  if (settings_.ordering_redundancy == LogLevel::Ignore) return {};
  const std::string redundant = redundant_orderings();
  if (redundant.empty()) return {};
  const std::string text = fmt::format("schedule \"{}\": orderings already implied by others:{}", name_, redundant);
  if (settings_.ordering_redundancy == LogLevel::Error) {
    return std::unexpected(ScheduleBuildError{ScheduleBuildError::Kind::OrderingRedundancy, text});
  }
  warn(text);
  return {};
}

// Computes which systems come after which, directly or through others. Walking the order backwards
// finishes each successor's row before it is merged: for a -> b -> c, b gets c first, then a gets
// b and c.
internal::BitMatrix Schedule::reachability(const std::vector<std::uint32_t>& order,
                                           const std::vector<std::vector<std::uint32_t>>& successors) const {
  internal::BitMatrix reach(systems_.size());
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    for (std::uint32_t j : successors[*it]) {
      reach.set(*it, j);
      reach.merge_row(*it, j);
    }
  }
  return reach;
}

std::expected<void, ScheduleBuildError> Schedule::report_ambiguities(const internal::SetHierarchy& sets,
                                                                     const internal::BitMatrix& reach) const {
  if (settings_.ambiguity_detection == LogLevel::Ignore) return {};
  const auto n = static_cast<std::uint32_t>(systems_.size());
  const auto m = static_cast<std::uint32_t>(sets_.size());
  std::string text;
  std::size_t pairs = 0;
  auto sets_of = [&](std::uint32_t system) {
    std::string out;
    for (std::uint32_t s = 0; s < m; ++s) {
      // Own labels are left out. The binary search relies on the member lists being ascending.
      if (implicit_set_[s] || !std::binary_search(sets.members[s].begin(), sets.members[s].end(), system)) continue;
      out += (out.empty() ? "" : ", ") + set_display_name(s);
    }
    return out.empty() ? std::string("no set") : out;
  };
  for (std::uint32_t a = 0; a < n; ++a) {
    for (std::uint32_t b = a + 1; b < n; ++b) {
      // An order in either direction settles the pair. What remains is pairs whose relative
      // position rests only on the order in which they were added.
      if (reach.get(a, b) || reach.get(b, a)) continue;
      const AccessConflict conflict = find_conflicts(systems_[a]->meta().access, systems_[b]->meta().access);
      // Unordered systems that share no conflicting data are harmless and not reported.
      if (!conflict.any()) continue;
      ++pairs;
      std::string data;
      if (conflict.world) data = "the whole world";
      for (TypeId t : conflict.resources) data += (data.empty() ? "resource " : ", resource ") + type_display_name(t);
      for (TypeId t : conflict.components) {
        data += (data.empty() ? "component " : ", component ") + type_display_name(t);
      }
      text += fmt::format("\n -- {} and {}\n    conflict on: {}", system_display_name(a), system_display_name(b), data);
      if (settings_.report_sets) {
        text += fmt::format("\n    in sets: {} / {}", sets_of(a), sets_of(b));
      }
    }
  }
  if (pairs == 0) return {};
  const std::string description = fmt::format(
      "schedule \"{}\": {} pair{} of systems with conflicting data access have no order between them; order them "
      "with before, after or chain:{}",
      name_, pairs, pairs == 1 ? "" : "s", text);
  if (settings_.ambiguity_detection == LogLevel::Error) {
    return std::unexpected(ScheduleBuildError{ScheduleBuildError::Kind::Ambiguity, description});
  }
  warn(description);
  return {};
}

// Fills plan_ from the sorted systems and decides where deferred work must be applied between
// them.
void Schedule::plan_run(const std::vector<std::uint32_t>& order, const internal::BitMatrix& reach) {
  const auto n = static_cast<std::uint32_t>(systems_.size());
  plan_.clear();
  plan_.reserve(n);
  // Systems with deferred work planned since the last sync point.
  std::vector<std::uint32_t> pending;
  for (std::uint32_t i : order) {
    System& system = *systems_[i];
    const bool has_deferred = system.meta().has_deferred;
    bool sync = false;
    if (settings_.auto_insert_apply_deferred) {
      for (std::uint32_t p : pending) {
        // A sync is needed only if a pending system is ordered before this one. With a deferring,
        // b unrelated and c after a, the plan a, b, c syncs before c and not before b.
        if (reach.get(p, i)) {
          sync = true;
          break;
        }
      }
    }
    // A sync applies the work of every pending system, not just the one that caused it, so the
    // list starts afresh. The current system is added afterwards because its own work comes later
    // than this sync.
    if (sync) pending.clear();
    if (has_deferred) pending.push_back(i);
    // The raw pointer stays valid when systems_ grows, because the systems are held through
    // unique_ptr and do not move.
    plan_.push_back({system.run_function(), &system, sync, has_deferred});
  }
  // Makes room for one entry per system, so a run that starts with nothing pending does not have
  // to grow the list.
  pending_.reserve(n);
}

// Each step works on what the earlier ones established: the hierarchy must be free of cycles
// before orderings are spread over its members, and the system order must exist before
// reachability can be computed. Any error stops the build before the plan is replaced.
std::expected<void, ScheduleBuildError> Schedule::build() {
  if (auto checked = check_system_parameters(); !checked) return checked;
  auto sets = build_hierarchy();
  if (!sets) return std::unexpected(std::move(sets.error()));
  if (auto checked = report_redundant_memberships(*sets); !checked) return checked;
  auto successors = system_successors(*sets);
  if (!successors) return std::unexpected(std::move(successors.error()));
  auto order = order_systems(*successors);
  if (!order) return std::unexpected(std::move(order.error()));
  if (auto checked = report_redundant_orderings(); !checked) return checked;
  const internal::BitMatrix reach = reachability(*order, *successors);
  if (auto checked = report_ambiguities(*sets, reach); !checked) return checked;
  plan_run(*order, reach);
  // Kept for runs_before, and moved only now that reachability has finished with it.
  successors_ = std::move(*successors);
  return {};
}

void Schedule::run(World& world) {
  // Covers a first run, a changed schedule and a different world. A schedule that does not build
  // ends in a fatal error, so callers wanting to handle that should call initialize themselves
  // first.
  if (!built_ || world.id() != world_id_) {
    if (auto built = initialize(world); !built) {
      ov_base::fatal("schedule \"{}\" does not build: {}", name_, built.error().description);
    }
  }
  for (const Step& step : plan_) {
    if (step.sync_before) [[unlikely]] {
      // Applied in the order the systems ran, before the step that depends on the results.
      for (System* p : pending_) p->apply_deferred(world);
      pending_.clear();
    }
    step.run(*step.system, world);
    // Queued after the system has run, matching the way plan_run placed the sync points.
    if (step.has_deferred) pending_.push_back(step.system);
  }
  // Work from systems after the last sync point has no later step to trigger it, so it is applied
  // here when the setting asks for it.
  if (apply_final_deferred_) {
    for (System* p : pending_) p->apply_deferred(world);
    pending_.clear();
  }
}

std::vector<std::string> Schedule::system_order() const {
  std::vector<std::string> out;
  if (!built_) return out;
  for (const Step& step : plan_) out.push_back(step.system->name());
  return out;
}

// Answers whether the orderings force first to come before second, not whether it merely happens
// to come earlier in the plan. Unknown names, an unbuilt schedule and a name compared with itself
// give false. If several systems share a name, the one added first is used.
bool Schedule::runs_before(std::string_view first, std::string_view second) const {
  if (!built_) return false;
  const auto index_of = [&](std::string_view name) -> std::optional<std::uint32_t> {
    for (std::uint32_t i = 0; i < systems_.size(); ++i) {
      if (systems_[i]->name() == name) return i;
    }
    return std::nullopt;
  };
  const std::optional<std::uint32_t> from = index_of(first), to = index_of(second);
  if (!from || !to || successors_.size() != systems_.size()) return false;
  std::vector<bool> seen(systems_.size(), false);
  std::vector<std::uint32_t> queue{*from};
  seen[*from] = true;
  while (!queue.empty()) {
    // Taken from the back, so the search goes depth first. Only whether second can be reached
    // matters, not the path, and seen keeps each system from being queued twice.
    const std::uint32_t at = queue.back();
    queue.pop_back();
    for (std::uint32_t next : successors_[at]) {
      if (next == *to) return true;
      if (!seen[next]) {
        seen[next] = true;
        queue.push_back(next);
      }
    }
  }
  return false;
}

// Counts the syncs planned between systems; the application at the end of run is not included.
std::size_t Schedule::sync_point_count() const {
  return static_cast<std::size_t>(
      std::count_if(plan_.begin(), plan_.end(), [](const Step& s) { return s.sync_before; }));
}

}  // namespace ov_ecs
