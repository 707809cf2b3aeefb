/*
 * Carries the map's picture files from the asset reader through decoding into atlas slots and
 * uploads. start_pictures sets up a new reader and asks for the index and the icons;
 * pictures_frame then moves each file on as its reply or decoded image comes in. A file waits in
 * `requests` under the reader's number, then, unless it is the index, in `arrived` under a decode
 * job number, and these two numberings are independent. The index is parsed directly, and until
 * that succeeds `loaded` stays false and no tile is asked for.
 */
#include "ov_app/screens/map/tiles_frame.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

namespace ov_app::ui::screens::map::tiles {
namespace {

// Removes the pending entry of `number` (swapping the last into its place).
std::optional<MapPicture> take_pending(std::vector<PendingPicture>& list, std::uint64_t number) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const PendingPicture& p) { return p.request == number; });
  if (found == list.end()) return std::nullopt;
  MapPicture picture = found->picture;
  // The picture was copied first because the swap puts another entry here. The list's order is
  // lost, which does no harm as entries are looked up by number.
  std::swap(*found, list.back());
  list.pop_back();
  return picture;
}

// The top-left `width` × `height` pixels of a picture `stride` pixels wide.
std::vector<std::uint8_t> crop(std::span<const std::uint8_t> rgba, std::uint32_t stride, std::uint32_t width,
                               std::uint32_t height) {
  // `width` must not exceed `stride`, nor `height` the rows in `rgba`, since the copy below does
  // not check; the caller clamps both to the image.
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  for (std::uint32_t row = 0; row < height; ++row) {
    std::memcpy(out.data() + std::size_t{row} * width * 4, rgba.data() + std::size_t{row} * stride * 4,
                std::size_t{width} * 4);
  }
  return out;
}

void load_index(MapTiles& tiles, std::string_view text, const std::function<std::uint64_t(std::string_view)>& ask) {
  const std::optional<ov_world::MapIndex> index = parse_index(text);
  tiles.index_bad = !index.has_value();
  tiles.loaded = index.has_value();
  if (!index) return;
  tiles.origin = index->origin;
  tiles.size = index->size;
  tiles.mpp = index->mpp;
  tiles.levels = index->levels;
  tiles.tile = index->tile;
  // parse_index accepts no index with fewer than 1 level, so the subtraction cannot wrap.
  const Key root{index->levels - 1, 0, 0};
  tiles.root = root;
  tiles.requests.push_back({ask(tile_path(root)), Tile{root}});
}

}  // namespace

// Reads lines of a key, a blank and a value, such as "levels 7". Blank lines, lines starting with
// # and unknown keys are skipped, and a repeated key takes its last value, even one that does not
// parse. Without all five values there is no index.
std::optional<ov_world::MapIndex> parse_index(std::string_view bytes) {
  const std::string text = ov_base::from_utf8_lossy(bytes);
  std::optional<double> origin, size, mpp;
  std::optional<std::uint32_t> levels, tile;
  // The views below point into `text`, which has to outlive them.
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    rest = feed == std::string_view::npos ? std::string_view{} : rest.substr(feed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = ov_base::trim(line);
    if (line.empty() || line.starts_with('#')) continue;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, space);
    const std::string_view value = ov_base::trim(line.substr(space + 1));
    if (key == "origin") origin = ov_base::parse_f64(value);
    if (key == "size") size = ov_base::parse_f64(value);
    if (key == "mpp") mpp = ov_base::parse_f64(value);
    if (key == "levels") levels = ov_base::parse_int<std::uint32_t>(value);
    if (key == "tile") tile = ov_base::parse_int<std::uint32_t>(value);
  }
  if (!origin || !size || !mpp || !levels || !tile) return std::nullopt;
  // The negated comparisons also turn away NaN, which `<= 0` would let through. At most 16 levels
  // keeps the level shifts well under 32 bits.
  if (*tile == 0 || *levels < 1 || *levels > 16 || !(*size > 0) || !(*mpp > 0)) return std::nullopt;
  return ov_world::MapIndex{.origin = *origin, .size = *size, .mpp = *mpp, .levels = *levels, .tile = *tile};
}

void start_tiles(MapTiles& tiles, const std::function<std::uint64_t(std::string_view)>& ask) {
  tiles.requests.push_back({ask(ov_world::kMapIndexPath), Index{}});
  tiles.requests.push_back({ask(ov_world::kMapIconsPath), Icons{}});
  tiles.icons_requested = true;
}

void take_replies(MapTiles& tiles, std::vector<ov_platform::assets::AssetReply> replies,
                  const std::function<std::uint64_t(std::string_view)>& ask,
                  const std::function<std::uint64_t(std::vector<std::uint8_t>)>& decode) {
  for (ov_platform::assets::AssetReply& reply : replies) {
    const std::optional<MapPicture> picture = take_pending(tiles.requests, reply.number);
    // A number that is not in the list belongs to nothing awaited, so the reply is dropped.
    if (!picture) continue;
    if (!reply.result) {
      const std::string error = ov_platform::assets::to_string(reply.result.error());
      if (std::holds_alternative<Index>(*picture)) {
        ov_base::log(ov_base::LogLevel::Info, kTilesLogTarget,
                     "the world map's pictures: {} (make_sample_world writes them with the map pictures tool)",
                     error);
        tiles.index_bad = true;
      } else if (std::holds_alternative<Icons>(*picture)) {
        // Clearing the flag records that no request for the icons is under way any more.
        tiles.icons_requested = false;
      } else {
        ov_base::log(ov_base::LogLevel::Warn, kTilesLogTarget, "map tile {}: {}",
                     key_text(std::get<Tile>(*picture).key), error);
      }
      continue;
    }
    if (std::holds_alternative<Index>(*picture)) {
      const std::vector<std::uint8_t>& bytes = *reply.result;
      load_index(tiles, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), ask);
      continue;
    }
    // The entry changes lists here, and `request` now holds the decode job's number, by which
    // take_decoded finds it.
    tiles.arrived.push_back({decode(std::move(*reply.result)), *picture});
  }
}

// Takes the first free slot, else the one drawn longest ago, with the lowest slot winning a tie.
// With stamps 9, 4 and 4 the second slot goes.
std::size_t choose_slot(const MapTiles& tiles) {
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    if (!tiles.slots[s].key) return s;
  }
  std::optional<std::size_t> best;
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    if (tiles.slots[s].key == tiles.root) continue;
    if (!best || tiles.slots[s].last_used < tiles.slots[*best].last_used) best = s;
  }
  return best.value_or(kSlotCount - 1);
}

void take_decoded(MapTiles& tiles, std::vector<files::image_decode::DecodeOutcome> outcomes) {
  for (files::image_decode::DecodeOutcome& outcome : outcomes) {
    const std::optional<MapPicture> picture = take_pending(tiles.arrived, outcome.job);
    if (!picture) continue;
    if (!outcome.result) {
      ov_base::log(ov_base::LogLevel::Warn, kTilesLogTarget, "map picture {}: {}", picture_text(*picture),
                   outcome.result.error());
      if (std::holds_alternative<Icons>(*picture)) tiles.icons_requested = false;
      continue;
    }
    const ov_assets::image::DecodedImage& image = *outcome.result;
    if (std::holds_alternative<Icons>(*picture)) {
      // An icon sheet larger than a cell is cut to 256 × 256, as more would run over the tiles in
      // the neighbouring cells; a smaller one keeps its size.
      const std::uint32_t w = std::min(image.width, kCellPixels);
      const std::uint32_t h = std::min(image.height, kCellPixels);
      tiles.uploads.push_back({crop(image.pixels.bytes(), image.width, w, h), 0, 0, w, h, 1});
      tiles.icons_ready = true;
      tiles.icons_requested = false;
      continue;
    }
    const Key key = std::get<Tile>(*picture).key;
    // A tile has to fill its cell exactly, since the texture rectangles in plan_tiles assume 256
    // pixels each way. This comes before choose_slot so that a wrong size costs no resident tile
    // its slot.
    if (image.width != kCellPixels || image.height != kCellPixels) {
      ov_base::log(ov_base::LogLevel::Warn, kTilesLogTarget, "map tile {}: {}x{}", key_text(key), image.width,
                   image.height);
      continue;
    }
    const std::size_t slot = choose_slot(tiles);
    // Stamping with the current frame keeps tiles decoded together from pushing each other out
    // while older ones remain. From here plan_tiles treats the tile as resident, though its pixels
    // still wait in `uploads`.
    tiles.slots[slot] = Slot{key, tiles.frame};
    const auto [x, y] = slot_cell(slot);
    const auto pixels = image.pixels.bytes();
    tiles.uploads.push_back(
        {std::vector<std::uint8_t>(pixels.begin(), pixels.end()), x, y, kCellPixels, kCellPixels, slot_page(slot)});
  }
}

void start_pictures(MapPictures& pictures, MapTiles& tiles, std::string root) {
  // Ends the old reader before the new one starts; emplace alone would build the new one first.
  pictures.reader.reset();
  pictures.reader.emplace(ov_platform::assets::Assets::start(std::move(root)));
  // The queue goes together with the job numbers, which start again at 0: an outcome from the old
  // queue could otherwise be taken for a new job with the same number.
  pictures.png.reset();
  pictures.next_job = 0;
  pictures.in_flight = 0;
  // Forgets slots, lists and flags of the earlier pictures. It has to come before start_tiles,
  // whose two requests it would otherwise wipe out.
  tiles = MapTiles{};
  tiles.reader = true;
  start_tiles(tiles, [&](std::string_view path) { return pictures.reader->request(path); });
}

void pictures_frame(MapPictures& pictures, MapTiles& tiles) {
  // Counted up before anything else, so that slots filled or drawn from now on get a newer stamp
  // than those of the frame before.
  ++tiles.frame;
  if (!pictures.reader) return;
  auto ask = [&](std::string_view path) { return pictures.reader->request(path); };
  auto decode = [&](std::vector<std::uint8_t> png) {
    // The queue is made with the first picture to decode, so without one there is nothing to
    // collect below.
    if (!pictures.png) pictures.png = std::make_shared<files::image_decode::DecodeQueue>();
    const std::uint64_t job = pictures.next_job++;
    ++pictures.in_flight;
    files::image_decode::spawn_decode_job(pictures.png, job, std::move(png));
    return job;
  };
  // Replies go first, as they create the queue and fill `arrived`, where take_decoded looks up
  // each outcome.
  take_replies(tiles, pictures.reader->collect(), ask, decode);
  if (pictures.png) take_decoded(tiles, files::image_decode::run_decode_jobs(*pictures.png, pictures.in_flight));
}

}  // namespace ov_app::ui::screens::map::tiles
