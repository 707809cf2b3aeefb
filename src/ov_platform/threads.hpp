// This file gives other libraries the platform layer's named worker threads: `start_thread`, the seam type
// `ThreadStarter` through which callers take a starter, and `refuse_thread` for tests of failed starts.
#pragma once

#include "ov_platform/internal/thread.hpp"

namespace ov_platform {

using internal::refuse_thread;
using internal::start_thread;
using internal::ThreadStarter;

}  // namespace ov_platform
