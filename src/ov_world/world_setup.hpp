// This file defines the far terrain's set-up resources of the play world: `far::FarAssets` (a second asset
// reader handle), `far::FarConfig` (the fine tiles' distances and read limit) and `far::FarMap` (the beyond
// list, the coarse map and the fine tiles around the focus, each with its loading state), and
// `far::install_far_resources`, the builder's far set-up up to the far presenter's own resource.
//
// The far terrain loader fills `FarMap`; the far terrain grids and their reader live in far.hpp and the
// files beside it. These resources sit here, apart from them, because they belong to the play world's set-up.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_world/far.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace ov_world::far {

// Resource: the far terrain loader's own asset reader handle.
struct FarAssets {
  ov_platform::assets::Assets assets;
};

// Resource: when fine far tiles are read and dropped. The application keeps the two distances 800 m apart.
struct FarConfig {
  double fine_load_distance = 1800.0;  // metres: a tile is wanted when its square is at most this far
  double fine_drop_distance = 2600.0;  // metres: a tile is dropped when its square is farther than this
  std::uint64_t fine_max_pending = 4;  // most fine tile reads in flight
  friend bool operator==(const FarConfig&, const FarConfig&) = default;
};

using SharedTile = std::shared_ptr<const FarTerrain>;
using SharedBeyond = std::shared_ptr<const std::vector<FarTerrain>>;

// The loading state of one far file. `Unrequested` only for `beyond` and `coarse` (a fine tile not asked for
// has no entry); `Missing` never for `beyond`, which ends loaded, empty when its file is absent or bad.
template <class Shared>
struct FarFileState {
  struct Unrequested {
    friend bool operator==(Unrequested, Unrequested) = default;
  };
  struct Requested {
    std::uint64_t number;  // of the read on FarAssets
    friend bool operator==(Requested, Requested) = default;
  };
  struct Loaded {
    Shared value;
    friend bool operator==(const Loaded&, const Loaded&) = default;
  };
  struct Missing {
    friend bool operator==(Missing, Missing) = default;
  };
  std::variant<Unrequested, Requested, Loaded, Missing> state;
  friend bool operator==(const FarFileState&, const FarFileState&) = default;
};

using TileState = FarFileState<SharedTile>;

// A fine tile's coordinate: tile (i, j) covers 1024 m squares from the coarse tile's origin.
using FineCoord = std::pair<std::int32_t, std::int32_t>;

// Metres a fine tile's square spans.
inline constexpr std::int32_t kFineTileSize = 1024;

// Metres from (x, z) to the square of fine tile `tile` whose grid starts at (x0, z0); 0 inside it and for a
// NaN coordinate. The corner is worked out in wrapping 32-bit arithmetic, as the tile files place it.
double fine_tile_distance(double x, double z, std::int32_t x0, std::int32_t z0, FineCoord tile);

// Resource: the far terrain data and its loading state.
struct FarMap {
  FarFileState<SharedBeyond> beyond;
  TileState coarse;
  std::map<FineCoord, TileState> fine;
  std::uint32_t revision = 0;  // change counter

  // Puts `state` for `tile`, returning the state it replaced, if any.
  std::optional<TileState> insert_fine(FineCoord tile, TileState state);
  // Drops every fine tile whose square lies farther than `fine_drop_distance` from (x, z); a dropped loaded
  // tile releases its share. Returns whether anything was dropped.
  bool drop_far_fine(double x, double z, std::int32_t x0, std::int32_t z0, const FarConfig& config);
};

// The play world builder's far set-up, steps 1 to 4: `FarAssets` replacing any present, then `FarConfig`,
// `FarMap` and `MenusOnly` only when absent.
void install_far_resources(ov_ecs::World& world, ov_platform::assets::Assets assets);

}  // namespace ov_world::far
