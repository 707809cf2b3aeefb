// This file defines `Ids`, the resource that hands out simulation ids and maps each live being's id to its
// entity, and `IdMap`, the sorted list that holds that mapping. Systems that must visit beings in a fixed
// order (the position history, the nearby index) walk `map`, which visits the ids in ascending order.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::ids {

// A map from simulation id to entity with the part of `std::map`'s interface the simulation uses, held as
// one list sorted by id. Ids are handed out in ascending order and never reused, so a new being is an
// append, and walking every being in id order (which the nearby index and the history do each tick) reads
// one contiguous block instead of chasing tree nodes. Removing an id moves the later pairs down one place:
// 12 bytes a being, a few microseconds with 10,000 beings. As in any sorted list, a reference or iterator
// lasts only until the next insertion or removal.
class IdMap {
 public:
  using key_type = std::uint32_t;
  using mapped_type = ov_ecs::Entity;
  using value_type = std::pair<std::uint32_t, ov_ecs::Entity>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  // Walks are read-only, so that a key can never be changed in place and break the order.
  const_iterator begin() const { return pairs_.begin(); }
  const_iterator end() const { return pairs_.end(); }
  std::size_t size() const { return pairs_.size(); }
  bool empty() const { return pairs_.empty(); }
  void clear() { pairs_.clear(); }
  // The pairs in ascending id order, for walks that want indices.
  const std::vector<value_type>& pairs() const { return pairs_; }

  // The entity of `id`, inserting a default one when the id is new.
  ov_ecs::Entity& operator[](std::uint32_t id) { return try_emplace(id, ov_ecs::Entity{}).first->second; }

  // Inserts (id, entity) unless the id is present; says where the id's pair is and whether it was inserted.
  std::pair<iterator, bool> emplace(std::uint32_t id, ov_ecs::Entity entity) { return try_emplace(id, entity); }
  std::pair<iterator, bool> try_emplace(std::uint32_t id, ov_ecs::Entity entity) {
    // The usual case, a being newer than every other, takes no search.
    if (pairs_.empty() || pairs_.back().first < id) {
      pairs_.emplace_back(id, entity);
      return {pairs_.end() - 1, true};
    }
    const iterator it = lower(id);
    if (it != pairs_.end() && it->first == id) return {it, false};
    return {pairs_.emplace(it, id, entity), true};
  }

  iterator find(std::uint32_t id) {
    const iterator it = lower(id);
    return it != pairs_.end() && it->first == id ? it : pairs_.end();
  }
  const_iterator find(std::uint32_t id) const {
    const const_iterator it = lower(id);
    return it != pairs_.end() && it->first == id ? it : pairs_.end();
  }
  bool contains(std::uint32_t id) const { return find(id) != end(); }
  std::size_t count(std::uint32_t id) const { return contains(id) ? 1 : 0; }

  // The entity of `id`, which must be present: an absent id is a broken invariant and stops the program.
  ov_ecs::Entity& at(std::uint32_t id) {
    const iterator it = find(id);
    if (it == pairs_.end()) ov_base::fatal("no being has the id {}", id);
    return it->second;
  }
  const ov_ecs::Entity& at(std::uint32_t id) const {
    const const_iterator it = find(id);
    if (it == pairs_.end()) ov_base::fatal("no being has the id {}", id);
    return it->second;
  }

  // Removes `id`; returns the number of pairs removed (0 or 1).
  std::size_t erase(std::uint32_t id) {
    const iterator it = find(id);
    if (it == pairs_.end()) return 0;
    pairs_.erase(it);
    return 1;
  }
  iterator erase(const_iterator it) { return pairs_.erase(it); }

  friend bool operator==(const IdMap&, const IdMap&) = default;

 private:
  iterator lower(std::uint32_t id) {
    return std::lower_bound(pairs_.begin(), pairs_.end(), id,
                            [](const value_type& pair, std::uint32_t k) { return pair.first < k; });
  }
  const_iterator lower(std::uint32_t id) const {
    return std::lower_bound(pairs_.begin(), pairs_.end(), id,
                            [](const value_type& pair, std::uint32_t k) { return pair.first < k; });
  }

  std::vector<value_type> pairs_;  // ascending by id, each id once
};

// The id counter and the map from simulation id to entity. Ids count up from 1 and are never reused within
// one world.
struct Ids {
  IdMap map;              // every spawned being's id and entity, by id
  std::uint32_t next = 1;  // the next id to hand out

  friend bool operator==(const Ids&, const Ids&) = default;
};

// Hands out the next id: returns `next` and moves it on by one. Loot markers and sacks take their ids here
// too, without entering `map`. A counter of 0 (every id handed out) stops the program.
inline std::uint32_t next_id(Ids& ids) {
  if (ids.next == 0) ov_base::fatal("ids start at 1");
  return ids.next++;
}

}  // namespace ov_sim::ids
