// This file defines the process-wide texture compression byte, for the presenters that transcode pictures
// as they load and need nothing else of the renderer.
#pragma once

#include <cstdint>

namespace ov_render {

// The process-wide choice the presenters read when they transcode: 0 before any construction chose, else
// the family's index plus 1. Written once per construction, before any texture loader runs for its device.
std::uint8_t texture_compression_byte();

}  // namespace ov_render
