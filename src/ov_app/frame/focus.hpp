// This file defines the question the chunk presenters ask of the stream focus each run: where it stands, when
// there is exactly one (with none, or with several, a presenter does nothing that run).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <cstddef>
#include <optional>

namespace ov_app {

using FocusQuery = ov_ecs::Query<const ov_world::WorldPos&, ov_ecs::With<ov_world::streaming::StreamFocus>>;

// The position of the one stream focus, or nothing when there is none or more than one.
inline std::optional<ov_world::WorldPos> sole_focus(FocusQuery& focus) {
  std::optional<ov_world::WorldPos> at;
  std::size_t foci = 0;
  focus.each([&](const ov_world::WorldPos& p) {
    at = p;
    ++foci;
  });
  if (foci != 1) return std::nullopt;
  return at;
}

}  // namespace ov_app
