// This file defines the interface pictures' start: their own asset reader and one slot per picture
// ("ui/atlas.png", "ui/items.png"), as the play world build leaves them with both files requested. The game
// step takes the replies, decodes the pictures and gives a slot up on a failure.
#pragma once

#include "ov_platform/assets.hpp"

#include <cstdint>
#include <optional>

namespace ov_app {

// One interface picture's progress.
struct PictureSlot {
  enum class File : std::uint8_t { Requested };  // the reading, decoding and given-up states come with the game step
  File file = File::Requested;
  std::uint64_t request = 0;              // the read's number on the pictures' reader
  std::optional<std::uint64_t> decoding;  // the decode job in flight
  bool uploaded = false;                  // the renderer holds the picture
};

// The pictures' reader and slots.
struct UiPictures {
  ov_platform::assets::Assets reader;
  PictureSlot atlas;
  PictureSlot items;
};

}  // namespace ov_app
