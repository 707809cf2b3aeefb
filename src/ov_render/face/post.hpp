// This file gathers what the application keeps of the post chain: the upscalers it may ask for by kind and name,
// and frame generation's modes. Both are plain values; the chain itself, and the settings hand-over that
// carries them (`settings.hpp`), are the renderer's.
#pragma once

#include "ov_render/face/post/framegen_modes.hpp"
#include "ov_render/face/post/upscaler_kind.hpp"
