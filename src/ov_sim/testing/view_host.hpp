// This file defines `ViewHost`, a host of seed 11 on the plain with two knights and a horse, stepped once with
// the first knight's input, whose snapshot for that knight against no base the client view's tests apply to
// his replica: the host's writer writes it with the one person below handed to it, kept in
// recorded_snapshots.inc under `view_host_name`. With creatures, wild animals and beasts are set down on the
// host after its step and before its snapshot is taken, at values the wire carries exactly.
//
//   ViewHost host(ViewHost::Creatures::None);   // then the host writes host.sim's snapshot against no base
#pragma once

#include "ov_sim/builder.hpp"
#include "ov_sim/net/replica/helpers.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ov_sim::testing {

struct ViewHost {
  enum class Creatures : std::uint8_t { None, WildAndBeasts };

  OptionsRecord record{.seed = 11, .options = {}};
  Simulation sim = new_simulation(record);
  std::uint32_t own = 0;
  std::uint32_t other = 0;
  std::uint32_t horse = 0;

  explicit ViewHost(Creatures creatures);
};

// The person handed to the writer in place of the host's own, with its one route point.
inline const net::replica::PersonRecord kViewHostPerson{.id = 4, .x = 150, .z = -250, .first_point = 0, .point_count = 1};
inline const std::vector<net::replica::RoutePoint> kViewHostPoints{{150, -250}};

// The name the snapshot of a `ViewHost` with `creatures` is kept under.
std::string view_host_name(ViewHost::Creatures creatures);

}  // namespace ov_sim::testing
