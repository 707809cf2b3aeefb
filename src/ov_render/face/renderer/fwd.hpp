// The renderer's record by name only, for code that hands it on without touching it.
#pragma once

namespace ov_render {

struct Renderer;

}  // namespace ov_render
