// This file defines how the map's pictures come into memory during play: reading `map/index.txt`
// (`parse_index`), the asset readers' replies and the "png" lane's decoded pictures taken each frame
// (`take_replies`, `take_decoded`), the choice of the slot a decoded tile goes to (`choose_slot`: a free one,
// else the least recently used one that is not the root tile) and the uploads into the two atlas pages that
// the frame sync hands to the renderer. `MapPictures` wires the steps to the asset readers and the lane.
//
//   origin 0
//   size 16384
//   mpp 2
//   levels 5      // the first tile asked for is map/4/0_0.png, the root
//   tile 256
#pragma once

#include "ov_app/files/image_decode.hpp"
#include "ov_app/screens/map/tiles.hpp"
#include "ov_platform/assets.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::map::tiles {

inline constexpr std::string_view kTilesLogTarget = "ov_app::ui::screens::map::tiles";

// Reads the index text; none when a key is missing or a value is out of range (tile 0, levels outside 1 to
// 16, a size or scale that is not above 0).
std::optional<ov_world::MapIndex> parse_index(std::string_view text);

// Asks for the index and the icons; every later frame's replies are taken by `take_replies`.
void start_tiles(MapTiles& tiles, const std::function<std::uint64_t(std::string_view)>& ask);

// Takes the asset readers' replies: the index is read (a valid one asks for its root tile), pictures go to
// `decode` (bytes in, job number out) and wait in `arrived` under that job number. Replies that match no
// request are dropped.
void take_replies(MapTiles& tiles, std::vector<ov_platform::assets::AssetReply> replies,
                  const std::function<std::uint64_t(std::string_view)>& ask,
                  const std::function<std::uint64_t(std::vector<std::uint8_t>)>& decode);

// The slot a new tile goes to.
std::size_t choose_slot(const MapTiles& tiles);

// Places the decoded pictures: the icons' top-left 256 × 256 pixels into cell 0, each 256 × 256 tile into a
// slot's cell; a tile of another size is dropped with a warning.
void take_decoded(MapTiles& tiles, std::vector<files::image_decode::DecodeOutcome> outcomes);

// The readers and the "png" lane of one game's map pictures.
struct MapPictures {
  std::optional<ov_platform::assets::Assets> reader;
  std::shared_ptr<files::image_decode::DecodeQueue> png;  // made on first use
  std::uint64_t next_job = 0;
  std::uint64_t in_flight = 0;
};

// Starts reading the map pictures of the data folder `root`.
void start_pictures(MapPictures& pictures, MapTiles& tiles, std::string root);

// One frame: the frame number, the replies, the lane's queued jobs within the frame budget, the placements.
void pictures_frame(MapPictures& pictures, MapTiles& tiles);

}  // namespace ov_app::ui::screens::map::tiles
