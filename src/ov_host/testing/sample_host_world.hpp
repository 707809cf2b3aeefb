// This file defines `sample_host_world`: the sample world's realm as the game host plays it, over the 3 × 3 flat
// chunks around the knights' start, made once and kept for the program's life, for the host's tests and fuzz
// targets whose games play on a realm (its places, its people) without the sample world's files.
#pragma once

#include "ov_host/game/live_host.hpp"

namespace ov_host::testing {

const game::HostWorld& sample_host_world();

}  // namespace ov_host::testing
