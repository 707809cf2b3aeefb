// This file defines `MountedHost`, a host of seed 5 on the plain whose knight sits on his horse, stepped once,
// and `spoiled_values`: values of the knight's own record that a hostile or broken server could send (a combo
// step, a gait, a seat, a quick slot or a revive slot past what the rules give), each written into such a host
// before its snapshot is taken. The replica's range checks read the snapshots the host's writer writes of them,
// kept in recorded_snapshots.inc under `spoiled_name`.
//
//   MountedHost mounted;
//   spoiled_values()[0].spoil(mounted);   // then the host writes mounted.host's snapshot against no base
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/builder.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ov_sim::testing {

struct MountedHost {
  OptionsRecord record{.seed = 5, .options = {}};
  Simulation host;
  std::uint32_t own = 0;
  std::uint32_t horse = 0;
  ov_ecs::Entity knight{};
  ov_ecs::Entity mount{};

  MountedHost();
};

// One spoiled value: its name and how it is written into the host.
struct SpoiledValue {
  std::string_view name;
  void (*spoil)(MountedHost& mounted);
};

// Every spoiled value the range checks are read with.
std::span<const SpoiledValue> spoiled_values();

// The name the snapshot of a host spoiled by `name` is kept under.
std::string spoiled_name(std::string_view name);

}  // namespace ov_sim::testing
