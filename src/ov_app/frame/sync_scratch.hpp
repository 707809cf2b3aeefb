// This file defines the scratch that the frame sync's directly called steps keep in the play world between
// frames, since a plain function cannot own framework-managed state the way a scheduled system does:
//
//   Held<Ts...>     one resource per query kind holding the query's cached state (`with_held` runs a body
//                   with it brought up to date: a steady frame costs one comparison before iteration;
//                   `held_state` gives it where it lies, for work that reaches no resource meanwhile)
//   AliveKeys       one reusable set of entity ids, with which a step finds the chunks that left since the
//                   last frame (`take_alive_keys` before its pass, `put_alive_keys` after)
//   focus_position  the stream focus's position, through a held query, or as a `FrameFocusScope` found it
//   FrameFocusScope the focus position found once for a frame's steps (most of them ask for it)
//
// All of it is main-thread only.
#pragma once

#include "ov_app/frame/neighbours.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace ov_app::sync_scratch {

// Resource: the cached state of query `Ts...`, absent until the first `with_held` stores one. Kept behind a
// pointer so that taking it out and putting it back moves a pointer, not the state's lists.
template <class... Ts>
struct Held {
  std::unique_ptr<ov_ecs::QueryState<Ts...>> state;
};

// Runs `body(query, world)` with the up-to-date held state of query `Ts...` and returns what it returns. The
// state is taken out of its resource while the body runs (the query needs the world the resource lives in)
// and stored back afterwards; a body that stops the program leaves none, and the next call builds anew.
template <class... Ts, class Body>
decltype(auto) with_held(ov_ecs::World& world, Body&& body) {
  std::unique_ptr<ov_ecs::QueryState<Ts...>> state;
  if (auto* held = world.get_resource_mut<Held<Ts...>>(); held != nullptr && held->state) {
    state = std::move(held->state);
  } else {
    state = std::make_unique<ov_ecs::QueryState<Ts...>>(world);
  }
  const auto put_back = [&] {
    world.init_resource<Held<Ts...>>().state = std::move(state);
  };
  ov_ecs::Query<Ts...> query = state->query(world);
  if constexpr (std::is_void_v<decltype(body(query, world))>) {
    body(query, world);
    put_back();
  } else {
    decltype(auto) result = body(query, world);
    put_back();
    return result;
  }
}

// The held state of query `Ts...` where it lies (made when missing), for a query whose run reaches none of the
// world's resources: nothing can then add, take or re-enter the state, which `with_held` guards against by
// moving it out and back (a lookup and two moves each call). Its `query(world)` brings it up to date.
template <class... Ts>
ov_ecs::QueryState<Ts...>& held_state(ov_ecs::World& world) {
  Held<Ts...>& held = world.init_resource<Held<Ts...>>();
  if (!held.state) held.state = std::make_unique<ov_ecs::QueryState<Ts...>>(world);
  return *held.state;
}

// The set of entity ids a chunk pass fills; its storage lives on between frames.
using KeySet = std::unordered_set<std::uint64_t, neighbours::IdHash>;

// Resource: the alive set's storage between frames; empty between a take and its put.
struct AliveKeys {
  KeySet keys;
};

// Moves the set out of `AliveKeys` (made when missing), cleared with its storage kept.
KeySet take_alive_keys(ov_ecs::World& world);
// Gives the set back to `AliveKeys` (made when missing).
void put_alive_keys(ov_ecs::World& world, KeySet keys);

// The position of the first entity with both `WorldPos` and `StreamFocus` (earliest matched storage, lowest
// row), or nothing without one. Inside a `FrameFocusScope`, the position that the scope found at its start.
std::optional<ov_world::WorldPos> focus_position(ov_ecs::World& world);

// Resource: the focus position of the frame being synced; `held` only inside a `FrameFocusScope`.
struct FrameFocus {
  bool held = false;
  std::optional<ov_world::WorldPos> pos;
};

// Finds the focus position once and holds it in `FrameFocus` until destroyed, for work that reads the focus
// many times and never moves it (the frame sync's steps: about fifteen reads a frame, each a walk of the
// query otherwise). Scopes do not nest.
class FrameFocusScope {
 public:
  explicit FrameFocusScope(ov_ecs::World& world);
  ~FrameFocusScope();
  FrameFocusScope(const FrameFocusScope&) = delete;
  FrameFocusScope& operator=(const FrameFocusScope&) = delete;

 private:
  FrameFocus& frame_;  // the world's, for the scope's life
  const ov_ecs::World* outer_;  // the world of the scope open on this thread when this one opened, if any
};

}  // namespace ov_app::sync_scratch
