// This file gives other libraries the platform layer's request queue between a requesting thread and a worker
// (`Sender`, `Receiver`, `make_channel`; see internal/channel.hpp), which the devices' worker threads speak over
// as the transport's do.
#pragma once

#include "ov_platform/internal/channel.hpp"

namespace ov_platform {

using internal::make_channel;
using internal::Receiver;
using internal::Sender;

}  // namespace ov_platform
