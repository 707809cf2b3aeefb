// This file defines what the renderer keeps of the world: `WorldState` (none, pending, ready), the world
// targets that follow the output size, and `WorldRecord`, which holds the state, the slot handle while a
// build runs and the installed passes once it has been taken. The functions that move the record through
// its states take the whole renderer and are the root's `world.hpp`.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/ground/hand_over.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/frame/details/world/slot.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ov_render::world {

enum class WorldState : std::uint8_t {
  None,     // no build started for this renderer
  Pending,  // a build runs; the record holds the slot
  Ready,    // the passes are installed; the slot is gone
};

using Size = std::pair<std::uint32_t, std::uint32_t>;

// Rays size: each side of `render` times `effects_scale`, rounded half away from zero (saturating), at least 1.
Size rays_size(Size render, float effects_scale);
// Mirror size: each side of `render` times `mirror_scale`, rounded up (saturating), at least 1.
Size mirror_size(Size render, float mirror_scale);

// The targets of the world passes, one level and one sample each.
struct WorldTargets {
  ov_gpu::Texture rays_raw;      // "rays raw": rays size, Rg16Float, texture binding and render attachment
  ov_gpu::Texture rays_blurred;  // "rays blurred": the same
  ov_gpu::TextureView rays_raw_view, rays_blurred_view;
  ov_gpu::Texture water_below;   // "water below": render size, Rgba16Float, texture binding and copy destination
  ov_gpu::TextureView water_below_view;
  ov_gpu::Texture water_mirror;        // "water mirror": mirror size, Rgba16Float
  ov_gpu::Texture water_mirror_depth;  // "water mirror depth": mirror size, Depth32Float
  ov_gpu::TextureView water_mirror_view, water_mirror_depth_view;
  // How many times the rays targets were made (the bind groups over them are remade with them).
  std::uint64_t rays_made = 0;
};

// (Re)makes the targets for a render size: the rays always; "water below" only when missing or of another
// size; the mirror pair only when missing or of another size.
void size_targets(WorldTargets& targets, const ov_gpu::Device& device, Size render, float effects_scale,
                  float mirror_scale);

// The world passes' share of the quality knobs, as last applied.
struct WorldQuality {
  float mirror_scale = 0.5f;
  float effects_scale = 0.5f;
  float rain_density = 1.0f;  // the particles knob
};

struct WorldRecord {
  WorldState state = WorldState::None;
  // The pass groups a build makes: all of them in the game; a test that looks at none of the world's own
  // passes leaves them out, each being pipeline compiles.
  WorldParts parts = kAllParts;
  std::shared_ptr<WorldSlot> slot;  // while pending
  // The installed passes: present once ready. A pass read before then stops the program (`passes()`).
  std::unique_ptr<WorldPasses> installed;
  WorldTargets targets;
  WorldQuality quality;
  // The renderer's per-world counters, cleared at installation: draws of world passes since then.
  std::uint64_t world_draws = 0;
  // Each cascade's planes for this frame's shadow casters (written before the shadow passes).
  std::array<std::array<Vec4, 6>, 3> cascade_planes{};
  // The interiors shown (ascending ids), replaced by the interiors presenter only when the set changes, and
  // the count of those replacements. The frame sync's walls step makes them the walls' shown part ids.
  std::vector<std::uint32_t> interiors;
  std::uint64_t interior_changes = 0;

  bool ready() const { return state == WorldState::Ready; }
  // The installed passes; "a pass of the world's read before it was made (Renderer::world_ready)" before.
  // Inline: every step of a frame asks for them, most of them more than once.
  WorldPasses& passes() {
    if (state != WorldState::Ready || !installed) read_early();
    return *installed;
  }
  const WorldPasses& passes() const {
    if (state != WorldState::Ready || !installed) read_early();
    return *installed;
  }

 private:
  [[noreturn]] static void read_early();
};

}  // namespace ov_render::world
