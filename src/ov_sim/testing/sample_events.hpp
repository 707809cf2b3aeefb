// This file defines `sample_event`, events of every kind with their fields drawn from a seed, for the tests of
// the events' wire form, their benchmarks and their fuzz seeds: every value one the wire carries, so that
// writing and reading one gives it back.
//
//   const ov_sim::events::Event sent = sample_event(25, 7);   // wave cleared, its fields drawn from 7
#pragma once

#include "ov_sim/events.hpp"

#include <cstdint>

namespace ov_sim::testing {

// An event of `kind` (below 105) of the type the replica reads it into, its fields drawn from `seed`.
events::Event sample_event(std::uint8_t kind, std::uint32_t seed);

}  // namespace ov_sim::testing
