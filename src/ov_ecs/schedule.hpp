// This file defines schedules: named lists of systems placed in sets, ordered by before/after relations and
// chains, built once against a world and then run by the single-threaded executor.
//
//   ov_ecs::Schedule tick("tick");
//   tick.set_build_settings({.ambiguity_detection = ov_ecs::LogLevel::Error});
//   tick.configure_sets(ov_ecs::sets(SimSet::LawBegin, SimSet::Wake, SimSet::Clock).chain());
//   tick.add_systems(ov_ecs::chain(ov_ecs::system<clock_system>(), ov_ecs::system<history_system>())
//                        .in_set(SimSet::Clock));
//   if (auto built = tick.initialize(world); !built) ov_base::fatal("{}", built.error().description);
//   tick.run(world);
//
// Building orders the systems topologically (ties keep the order in which systems were added) and fails with a
// readable error on a cycle, on a system whose own parameters conflict, and (when ambiguity detection is at
// error level) on two systems that touch the same data, one of them writing, with no order between them.
// Memberships and orderings already implied by others are reported as warnings.
// Commands queued by a system are applied at a sync point inserted before the first system ordered after it,
// and at the end of every run.
#pragma once

#include "ov_ecs/system.hpp"
#include "ov_ecs/world.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_ecs {

namespace internal {

class BitMatrix;
struct SetHierarchy;

template <class E, std::size_t... I>
std::string_view enum_value_name(E value, std::index_sequence<I...>) {
  static const std::string_view names[] = {value_name_from_pretty(raw_value_name<static_cast<E>(I)>())...};
  const auto index = static_cast<std::size_t>(value);
  return index < sizeof...(I) ? names[index] : std::string_view();
}

}  // namespace internal

// The readable name of an enum value used as a set label, "ov_sim::SimSet::Clock". Values without an
// enumerator, or beyond 127, print as "ov_sim::SimSet(200)".
template <class E>
requires std::is_enum_v<E> std::string enum_label_name(E value) {
  std::string_view name;
  if (static_cast<std::int64_t>(value) >= 0) name = internal::enum_value_name(value, std::make_index_sequence<128>{});
  if (name.empty() || name.front() == '(') {
    return fmt::format("{}({})", internal::demangle(typeid(E).name()), static_cast<std::int64_t>(value));
  }
  return std::string(name);
}

// A label naming a set of systems: a value of an enum (the public sets a library offers), a function used as a
// system (the set of that system), or a name given to a system made from a lambda.
class SetLabel {
 public:
  template <class E>
  requires std::is_enum_v<E> SetLabel(E value)  // NOLINT(google-explicit-constructor): enum values stand for their sets
      : kind_(&kind_marker<E>), value_(static_cast<std::uint64_t>(value)), name_(enum_label_name(value)) {
    // Short form: the enum's own name and the variant, "SimSet::Clock".
    const std::size_t last = name_.rfind("::");
    short_name_ = name_.find('(') == std::string::npos && last != std::string::npos
                      ? shorten_type_name(internal::demangle(typeid(E).name())) + name_.substr(last)
                      : shorten_type_name(name_);
  }

  template <class R, class... A>
  SetLabel(R (*function)(A...))  // NOLINT(google-explicit-constructor): a function stands for its system
      : kind_(&kind_marker<void (*)()>),
        value_(reinterpret_cast<std::uintptr_t>(function)),
        name_("a function system"),
        short_name_(name_) {}

  // The label of the system made with this name by `system(name, f)`.
  static SetLabel named(std::string name) {
    SetLabel label;
    label.kind_ = &kind_marker<std::string>;
    label.value_ = 0;
    label.short_name_ = name;
    label.name_ = std::move(name);
    return label;
  }

  const std::string& name() const { return name_; }
  // The name without namespaces ("SimSet::Clock", "clock_system").
  const std::string& short_name() const { return short_name_; }
  friend bool operator==(const SetLabel& a, const SetLabel& b) {
    return a.kind_ == b.kind_ && a.value_ == b.value_ && (a.kind_ != &kind_marker<std::string> || a.name_ == b.name_);
  }

 private:
  template <class T>
  static inline const char kind_marker = 0;

  SetLabel() = default;
  friend class Schedule;
  template <auto F>
  friend SetLabel function_label(std::string name);

  const void* kind_ = nullptr;
  std::uint64_t value_ = 0;
  std::string name_;
  std::string short_name_;
};

// The label of the system made from function F, carrying its readable name.
template <auto F>
SetLabel function_label(std::string name) {
  SetLabel label(F);
  label.short_name_ = shorten_type_name(name);
  label.name_ = std::move(name);
  return label;
}

// One system or a group of systems with their set membership and ordering, ready to add to a schedule.
class SystemConfigs {
 public:
  SystemConfigs(std::unique_ptr<System> system, SetLabel self);
  static SystemConfigs group(std::vector<SystemConfigs> children, bool chained);

  // Places every system of this group in `set`.
  SystemConfigs in_set(SetLabel set) && {
    in_sets_.push_back(std::move(set));
    return std::move(*this);
  }
  // Orders every system of this group before every system of `other`.
  SystemConfigs before(SetLabel other) && {
    before_.push_back(std::move(other));
    return std::move(*this);
  }
  // Orders every system of this group after every system of `other`.
  SystemConfigs after(SetLabel other) && {
    after_.push_back(std::move(other));
    return std::move(*this);
  }
  // Runs the members of this group one after another, in the order given.
  SystemConfigs chain() && {
    chained_ = true;
    return std::move(*this);
  }

 private:
  friend class Schedule;
  SystemConfigs() = default;

  std::unique_ptr<System> system_;  // a single system, or null for a group
  SetLabel self_ = SetLabel::named("");
  std::vector<SystemConfigs> children_;
  bool chained_ = false;
  std::vector<SetLabel> in_sets_;
  std::vector<SetLabel> before_;
  std::vector<SetLabel> after_;
};

// The system made from the function F, named after it.
template <auto F>
SystemConfigs system() {
  std::string name = function_name<F>();
  SetLabel self = function_label<F>(name);
  return SystemConfigs(make_system(std::move(name), internal::FunctionConstant<F>{}), std::move(self));
}

// A system made from a lambda or function object, with the name it is reported under. Other systems order
// against it with `SetLabel::named(name)`.
template <class F>
SystemConfigs system(std::string name, F f) {
  SetLabel self = SetLabel::named(name);
  return SystemConfigs(make_system(std::move(name), std::move(f)), std::move(self));
}

// The systems or groups given, without an order between them.
template <class... C>
SystemConfigs group(C&&... configs) {
  std::vector<SystemConfigs> children;
  (children.push_back(std::forward<C>(configs)), ...);
  return SystemConfigs::group(std::move(children), false);
}

// The systems or groups given, each running after the one before it.
template <class... C>
SystemConfigs chain(C&&... configs) {
  std::vector<SystemConfigs> children;
  (children.push_back(std::forward<C>(configs)), ...);
  return SystemConfigs::group(std::move(children), true);
}

// One set label or a group of them with their parent sets and ordering.
class SetConfigs {
 public:
  explicit SetConfigs(std::vector<SetLabel> labels) : labels_(std::move(labels)) {}
  SetConfigs in_set(SetLabel parent) && {
    in_sets_.push_back(std::move(parent));
    return std::move(*this);
  }
  SetConfigs before(SetLabel other) && {
    before_.push_back(std::move(other));
    return std::move(*this);
  }
  SetConfigs after(SetLabel other) && {
    after_.push_back(std::move(other));
    return std::move(*this);
  }
  // Orders each set before the next one.
  SetConfigs chain() && {
    chained_ = true;
    return std::move(*this);
  }

 private:
  friend class Schedule;
  std::vector<SetLabel> labels_;
  bool chained_ = false;
  std::vector<SetLabel> in_sets_;
  std::vector<SetLabel> before_;
  std::vector<SetLabel> after_;
};

// One set, to configure.
inline SetConfigs set(SetLabel label) { return SetConfigs({std::move(label)}); }
// Several sets, to configure together (chain them with `.chain()`).
template <class... L>
SetConfigs sets(L&&... labels) {
  return SetConfigs(std::vector<SetLabel>{SetLabel(std::forward<L>(labels))...});
}

// How a schedule reports a kind of problem it finds while building.
enum class LogLevel : std::uint8_t { Ignore, Warn, Error };

struct ScheduleBuildSettings {
  // Two systems that access the same data, at least one of them writing, with no order between them.
  LogLevel ambiguity_detection = LogLevel::Ignore;
  // A set membership that is already implied through another set.
  LogLevel hierarchy_detection = LogLevel::Warn;
  // Insert sync points for deferred commands before the systems ordered after a system that queues them.
  bool auto_insert_apply_deferred = true;
  // Name systems and data without their namespaces in messages.
  bool use_shortnames = true;
  // Name the sets of the systems that an ambiguity involves.
  bool report_sets = true;
  // An ordering (before, after, or a link of a chain) that other orderings and memberships already imply.
  LogLevel ordering_redundancy = LogLevel::Warn;
};

enum class ExecutorKind : std::uint8_t { SingleThreaded };

// Why a schedule does not build.
struct ScheduleBuildError {
  enum class Kind : std::uint8_t {
    SystemParameters,
    HierarchyCycle,
    HierarchyRedundancy,
    DependencyCycle,
    Ambiguity,
    OrderingRedundancy,
  };
  Kind kind;
  std::string description;
};

class Schedule {
 public:
  explicit Schedule(std::string name);
  Schedule(Schedule&&) noexcept;
  Schedule& operator=(Schedule&&) noexcept;
  ~Schedule();

  const std::string& name() const { return name_; }

  void set_build_settings(ScheduleBuildSettings settings) {
    settings_ = settings;
    built_ = false;
  }
  const ScheduleBuildSettings& build_settings() const { return settings_; }
  void set_executor_kind(ExecutorKind kind) { executor_ = kind; }
  // Whether the commands still queued at the end of a run are applied then (on by default).
  void set_apply_final_deferred(bool apply) { apply_final_deferred_ = apply; }

  Schedule& add_systems(SystemConfigs configs);
  Schedule& configure_sets(SetConfigs configs);

  // Initialises every system against `world` and builds the order. Warnings (redundant memberships and
  // orderings, and ambiguities at warning level) go to the framework's warning handler.
  std::expected<void, ScheduleBuildError> initialize(World& world);

  // Runs every system once in the built order, building first when needed (a build error stops the program).
  void run(World& world);

  // The systems' names in the order they run; empty before the schedule is built.
  std::vector<std::string> system_order() const;
  // Whether the orderings (directly or through other systems and sets) make the system named `first` run before
  // the one named `second`: a tie broken only by the order they were added in is no ordering. False before the
  // schedule is built or when either name is missing.
  bool runs_before(std::string_view first, std::string_view second) const;
  // The number of sync points in a run (not counting the one at its end).
  std::size_t sync_point_count() const;
  std::size_t system_count() const { return systems_.size(); }

 private:
  // A node of the ordering graph: a system or a set, by its index in `systems_` or the set list. Made through
  // `system` and `set` so that a call says which.
  struct NodeRef {
    bool is_set;
    std::uint32_t index;

    static NodeRef system(std::uint32_t index) { return NodeRef{false, index}; }
    static NodeRef set(std::uint32_t index) { return NodeRef{true, index}; }
  };
  // How an ordering was written, for messages.
  enum class OrderingWord : std::uint8_t { Before, After, Chain };
  // One edge of the ordering graph: `first` runs before `second`. The edges that one statement made (a group
  // ordered before a set makes an edge per system of the group) share their `ordering`.
  struct Dependency {
    NodeRef first;
    NodeRef second;
    std::uint32_t ordering;
  };
  // One system's place in a run, with what running it needs at hand: a run walks these alone.
  struct Step {
    System::RunFunction run;
    System* system;
    bool sync_before;   // apply the pending commands first
    bool has_deferred;  // the system may queue commands
  };

  std::uint32_t set_index(const SetLabel& label);
  std::vector<std::uint32_t> add_configs(SystemConfigs& configs);
  std::string system_display_name(std::uint32_t system) const;
  std::string type_display_name(TypeId type) const;
  std::uint32_t new_ordering(OrderingWord word);
  std::string set_display_name(std::uint32_t set) const;
  std::string redundant_orderings() const;

  // Building, one phase after another; each phase that can fail returns the error that stops the build.
  std::expected<void, ScheduleBuildError> build();
  // Systems whose own parameters conflict.
  std::expected<void, ScheduleBuildError> check_system_parameters() const;
  // The set hierarchy: which sets and systems each set holds, directly and through other sets.
  std::expected<internal::SetHierarchy, ScheduleBuildError> build_hierarchy() const;
  // Memberships implied through another set.
  std::expected<void, ScheduleBuildError> report_redundant_memberships(const internal::SetHierarchy& sets) const;
  // Order between systems: every ordering of a set applies to all its systems. The orderings form a graph over
  // systems and sets; each set is then replaced by its systems (an empty set joins its predecessors to its
  // successors directly), which leaves a graph over systems alone.
  std::expected<std::vector<std::vector<std::uint32_t>>, ScheduleBuildError> system_successors(
      const internal::SetHierarchy& sets) const;
  // The systems in topological order, ties kept in the order they were added.
  std::expected<std::vector<std::uint32_t>, ScheduleBuildError> order_systems(
      const std::vector<std::vector<std::uint32_t>>& successors) const;
  // Orderings already implied by others.
  std::expected<void, ScheduleBuildError> report_redundant_orderings() const;
  // reach(i, j): j runs after i through some chain of orderings.
  internal::BitMatrix reachability(const std::vector<std::uint32_t>& order,
                                   const std::vector<std::vector<std::uint32_t>>& successors) const;
  // Pairs of systems that touch the same data, one writing, with no order between them.
  std::expected<void, ScheduleBuildError> report_ambiguities(const internal::SetHierarchy& sets,
                                                             const internal::BitMatrix& reach) const;
  // The run plan, with a sync point before each system ordered after a system whose commands are pending.
  void plan_run(const std::vector<std::uint32_t>& order, const internal::BitMatrix& reach);

  std::string name_;
  ScheduleBuildSettings settings_;
  ExecutorKind executor_ = ExecutorKind::SingleThreaded;
  bool apply_final_deferred_ = true;

  std::vector<std::unique_ptr<System>> systems_;
  std::vector<SetLabel> sets_;
  std::vector<bool> implicit_set_;                            // by set: a system's own set
  std::vector<std::pair<std::uint32_t, NodeRef>> hierarchy_;  // parent set, child
  std::vector<Dependency> dependencies_;
  std::vector<OrderingWord> orderings_;  // by ordering statement

  bool built_ = false;
  WorldId world_id_ = 0;
  std::vector<Step> plan_;
  std::vector<std::vector<std::uint32_t>> successors_;  // by system, as built
  std::vector<System*> pending_;  // systems with commands not yet applied in this run
};

}  // namespace ov_ecs
