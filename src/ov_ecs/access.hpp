// This file defines the access sets that say what a system or a query reads and writes: bit sets over the
// dense type ids, so that checking two systems for a conflict is a handful of word operations.
#pragma once

#include "ov_ecs/type_info.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_ecs {

// A growable set of small integers.
class BitSet {
 public:
  void insert(std::uint32_t bit) {
    const std::size_t word = bit / 64;
    if (word >= words_.size()) words_.resize(word + 1, 0);
    words_[word] |= std::uint64_t{1} << (bit % 64);
  }
  bool contains(std::uint32_t bit) const {
    const std::size_t word = bit / 64;
    return word < words_.size() && ((words_[word] >> (bit % 64)) & 1) != 0;
  }
  bool empty() const {
    return std::all_of(words_.begin(), words_.end(), [](std::uint64_t w) { return w == 0; });
  }
  bool intersects(const BitSet& other) const {
    const std::size_t n = std::min(words_.size(), other.words_.size());
    for (std::size_t i = 0; i < n; ++i) {
      if ((words_[i] & other.words_[i]) != 0) return true;
    }
    return false;
  }
  void union_with(const BitSet& other) {
    if (other.words_.size() > words_.size()) words_.resize(other.words_.size(), 0);
    for (std::size_t i = 0; i < other.words_.size(); ++i) words_[i] |= other.words_[i];
  }
  // The members of both sets, ascending.
  std::vector<std::uint32_t> intersection(const BitSet& other) const {
    std::vector<std::uint32_t> out;
    const std::size_t n = std::min(words_.size(), other.words_.size());
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t w = words_[i] & other.words_[i];
      while (w != 0) {
        const int bit = __builtin_ctzll(w);
        out.push_back(static_cast<std::uint32_t>(i * 64 + static_cast<std::size_t>(bit)));
        w &= w - 1;
      }
    }
    return out;
  }
  std::vector<std::uint32_t> members() const { return intersection(*this); }
  void clear() { words_.clear(); }

 private:
  std::vector<std::uint64_t> words_;
};

// Conditions that every entity of one alternative of a query meets: components it has and components it lacks.
struct AccessFilters {
  BitSet with;
  BitSet without;

  // True when no entity can meet both: one side requires what the other excludes.
  bool is_disjoint(const AccessFilters& other) const {
    return with.intersects(other.without) || without.intersects(other.with);
  }
};

// What a query touches: the components it reads and writes, and the components its entities must have or lack.
// The conditions are a list of alternatives, every matched entity meeting at least one (an `Or` filter makes
// several; a plain query has one), so that two accesses are kept apart exactly when every alternative of one
// excludes every alternative of the other. Two accesses kept apart never conflict.
struct FilteredAccess {
  BitSet reads;
  BitSet writes;
  std::vector<AccessFilters> filters = std::vector<AccessFilters>(1);

  // Requires `type` of every matched entity.
  void add_with(TypeId type) {
    for (AccessFilters& f : filters) f.with.insert(type);
  }
  // Requires every matched entity to lack `type`.
  void add_without(TypeId type) {
    for (AccessFilters& f : filters) f.without.insert(type);
  }
  // Adds a part that must hold as well: its reads and writes, and its conditions combined with each of ours.
  // Alternatives that contradict themselves (requiring and excluding one type) match nothing and are dropped.
  void and_with(const FilteredAccess& other) {
    reads.union_with(other.reads);
    writes.union_with(other.writes);
    std::vector<AccessFilters> combined;
    combined.reserve(filters.size() * other.filters.size());
    for (const AccessFilters& mine : filters) {
      for (const AccessFilters& theirs : other.filters) {
        AccessFilters both = mine;
        both.with.union_with(theirs.with);
        both.without.union_with(theirs.without);
        if (!both.with.intersects(both.without)) combined.push_back(std::move(both));
      }
    }
    filters = std::move(combined);
  }
  // Adds `other` as further alternatives (one branch of an `Or`): its reads and writes, and its conditions.
  void or_with(const FilteredAccess& other) {
    reads.union_with(other.reads);
    writes.union_with(other.writes);
    filters.insert(filters.end(), other.filters.begin(), other.filters.end());
  }
  // True when the query reads, writes, requires or excludes `type` anywhere.
  bool mentions(TypeId type) const {
    return reads.contains(type) || writes.contains(type) ||
           std::any_of(filters.begin(), filters.end(),
                       [&](const AccessFilters& f) { return f.with.contains(type) || f.without.contains(type); });
  }

  bool is_disjoint(const FilteredAccess& other) const {
    for (const AccessFilters& mine : filters) {
      for (const AccessFilters& theirs : other.filters) {
        if (!mine.is_disjoint(theirs)) return false;
      }
    }
    return true;
  }
  // The component ids that one side writes and the other reads or writes, ascending; empty when the filters
  // keep the entities apart.
  std::vector<TypeId> conflicts(const FilteredAccess& other) const {
    if (is_disjoint(other)) return {};
    BitSet touched_by_other = other.reads;
    touched_by_other.union_with(other.writes);
    BitSet out;
    for (TypeId id : writes.intersection(touched_by_other)) out.insert(id);
    for (TypeId id : other.writes.intersection(reads)) out.insert(id);
    return out.members();
  }
};

// Everything a system touches: its resources, the component access of each of its queries, and whether it
// takes the whole world.
struct SystemAccess {
  BitSet resource_reads;
  BitSet resource_writes;
  std::vector<FilteredAccess> queries;
  bool exclusive = false;

  bool is_empty() const {
    return !exclusive && resource_reads.empty() && resource_writes.empty() &&
           std::all_of(queries.begin(), queries.end(),
                       [](const FilteredAccess& q) { return q.reads.empty() && q.writes.empty(); });
  }
};

// The data two systems' accesses conflict on.
struct AccessConflict {
  bool world = false;              // one side takes the whole world
  std::vector<TypeId> resources;   // ascending
  std::vector<TypeId> components;  // ascending
  bool any() const { return world || !resources.empty() || !components.empty(); }
};

inline AccessConflict find_conflicts(const SystemAccess& a, const SystemAccess& b) {
  AccessConflict out;
  if ((a.exclusive && !b.is_empty()) || (b.exclusive && !a.is_empty())) {
    out.world = true;
    return out;
  }
  BitSet b_touches = b.resource_reads;
  b_touches.union_with(b.resource_writes);
  BitSet resources;
  for (TypeId id : a.resource_writes.intersection(b_touches)) resources.insert(id);
  for (TypeId id : b.resource_writes.intersection(a.resource_reads)) resources.insert(id);
  out.resources = resources.members();
  BitSet components;
  for (const FilteredAccess& qa : a.queries) {
    for (const FilteredAccess& qb : b.queries) {
      for (TypeId id : qa.conflicts(qb)) components.insert(id);
    }
  }
  out.components = components.members();
  return out;
}

}  // namespace ov_ecs
