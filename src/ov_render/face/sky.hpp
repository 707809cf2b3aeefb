// This file gathers the sky's computation on the processor, which the air presenter calls as the sky pass does:
// the pure function from what the air system gathers of the place, weather and time to the atmosphere record of
// a frame (`compute.hpp`), and the cloud noise and coverage tables both sides read (`tables.hpp`). Nothing here
// reaches the GPU: the sky pass uploads what these compute.
#pragma once

#include "ov_render/face/sky/compute.hpp"
#include "ov_render/face/sky/tables.hpp"
