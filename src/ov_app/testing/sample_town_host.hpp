// This file defines `sample_town_host_world`, the sample town as the stand-in game host plays it: the sample
// people's realm and the sample block's typical chunks, with the version text of the realm's file, so that an
// online game of the sample world can be hosted and its replicas stand on the same ground.
#pragma once

#include "ov_host/game/live_host.hpp"

namespace ov_app::testing {

ov_host::game::HostWorld sample_town_host_world();

}  // namespace ov_app::testing
