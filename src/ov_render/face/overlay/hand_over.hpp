// This file defines what the interface's presenters hand the overlay each frame, as a record of their own
// (`HandOver`): the frame's quads they draw, whether the overlay's GPU state is made and which of its pictures it
// holds, the pictures and layer pieces they queue to go up (`PictureUploads`), and the screen size in pixels.
//
// A presenter never writes the GPU state: it queues pixels with `queue_atlas_picture` and `queue_layer_write`,
// which check them (the one check a write gets: the renderer takes what was queued as checked) and answer at
// once whether the picture counts as held. The overlay's prepare step (`face/overlay.hpp`:
// `prepare_overlay`), right after the presenters, puts the quads in the frame's list and the queue behind what
// still waits, which the renderer writes into the overlay, in the order it was filled, before the frame's
// studio and overlay passes read it (`write_pictures`, pass.hpp).
#pragma once

#include "ov_render/face/overlay/quads.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ov_render::overlay {

// Pixels waiting for the overlay: the whole atlas picture, or a piece of a layer. RGBA8, rows back to back.
struct PictureWrite {
  bool atlas = false;          // into the atlas texture at the origin; else into `layer` at (x, y)
  std::uint32_t layer = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t picture = kNoPicture;  // the picture this write loads (`OverlayState::loaded`), if any
  std::vector<std::byte> pixels;

  static constexpr std::uint8_t kNoPicture = 0xFF;
};

// Pixels queued for the overlay: the presenters' of one step in their hand-over, and what waits, kept by the
// renderer across frames until its state is there to take it.
struct PictureUploads {
  std::vector<PictureWrite> writes{};  // in the order they were queued
  std::array<bool, 2> loaded{};        // the atlas picture and the layer picture: held, or queued to be
};

// One step's record, the presenters' from the hand-over to the prepare step; the renderer makes it
// (`face/overlay.hpp`), lending the storage of a quad list it is done with.
struct HandOver {
  QuadList quads{};                                  // the quads queued for this frame
  PictureUploads uploads{};                          // what the presenters queue for the GPU
  bool made = false;                                 // the overlay's GPU state exists (pictures wait until then)
  std::pair<std::uint32_t, std::uint32_t> screen{};  // the display size, pixels
};

// Kind 0: ui/atlas.png for the atlas texture when its size is the tables' (else logged and left out); any other
// kind: the picture for layer 4 at the origin, whose pixels must be its size ("layer write"). Returns whether
// the kind counts as loaded, as `uploads.loaded` now says.
bool queue_atlas_picture(HandOver& overlay, std::uint8_t kind, std::uint32_t width, std::uint32_t height,
                         std::span<const std::byte> pixels);

// A w × h piece for `layer` at (x, y), clipped to the layer when written. A layer beyond the last stops the
// program with "layer L of N", pixels of another size than w × h × 4 with "layer write".
void queue_layer_write(HandOver& overlay, std::uint32_t layer, std::uint32_t x, std::uint32_t y,
                       std::uint32_t w, std::uint32_t h, std::span<const std::byte> pixels);

}  // namespace ov_render::overlay
