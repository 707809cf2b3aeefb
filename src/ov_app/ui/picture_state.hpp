// This file defines the interface pictures' state: their own asset reader and one slot per picture
// ("ui/atlas.png", "ui/items.png"), as the play world build leaves them with both files requested, and the
// decode queue the game step makes on first use. `ov_app::ui::pictures` moves the slots along each frame;
// the frame sync uploads their decoded images.
#pragma once

#include "ov_app/files/image_decode.hpp"
#include "ov_platform/assets.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ov_app::ui {

// One interface picture's progress.
struct PictureSlot {
  enum class File : std::uint8_t { Requested, Held, GivenUp };
  File file = File::Requested;
  std::uint64_t request = 0;              // the read's number on the pictures' reader
  std::optional<std::uint64_t> decoding;  // the decode job in flight
  std::shared_ptr<const std::vector<std::uint8_t>> bytes{};  // the file, while held
  std::shared_ptr<const ov_assets::image::DecodedImage> decoded{};  // until uploaded
  bool uploaded = false;  // the renderer holds the picture
};

// The pictures' reader and slots.
struct UiPictures {
  ov_platform::assets::Assets reader;
  PictureSlot atlas;
  PictureSlot items;
  std::shared_ptr<files::image_decode::DecodeQueue> queue{};  // made on first use
  std::uint64_t next_job = 0;
  std::uint64_t uncollected = 0;
};

}  // namespace ov_app::ui
