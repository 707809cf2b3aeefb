// This file defines the writers of the world's layer files for tests, fuzz seeds and benchmarks. The game
// only reads these files; outside tools bake them. Each writer takes the file's content in the file's own
// units and writes it the way a baking tool would:
//
//   std::string text = write_regions({.names = {"meadow", "moor"}, .rows = {"0011", "0011", "0101", "1111"}});
//   std::vector<std::uint8_t> shade = write_wood_shade({.cell = 4, .side = 2, .values = {0, 65535, 0, 0}});
//   std::vector<std::uint8_t> bad = write_wood_shade({.side = 5, .values = ..., .extra_bytes = 1});
//
// Traps of the formats: the regions header's numbers are words (write a bad one through `header`); cell
// codes are base-36 characters, so a row's length is counted in bytes; the wood shade body is raw DEFLATE
// of the values, and its count check is by values, not bytes (an odd last byte is dropped).
#pragma once

#include "ov_world/cave_glow.hpp"
#include "ov_world/falls.hpp"
#include "ov_world/sound_places.hpp"
#include "ov_world/tile_index.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_world::sample {

// A regions file. `header`, when set, replaces the header line's words as written.
struct RegionsText {
  std::string size = "128";
  std::string cell = "32";
  std::string seed = "7";
  std::string altitude_scale = "400";
  std::string snow_line = "1300";
  std::vector<std::string> names{};
  std::vector<std::string> rows{};  // one string of base-36 codes per row
  std::optional<std::string> header{};
};
std::string write_regions(const RegionsText& file);

// A snow line file. `side` is written as given; `heights` may be shorter or longer to make a bad body.
struct SnowLineFile {
  std::uint16_t version = 1;
  std::uint16_t cell = 100;
  float origin_x = 0.0f;
  float origin_z = 0.0f;
  std::uint32_t side = 0;
  std::vector<std::int16_t> heights{};
};
std::vector<std::uint8_t> write_snow_line(const SnowLineFile& file);

// A wood shade file. The body is the deflated values, then `extra_bytes` bytes of 0x55 (inflated too), so
// that a body of a wrong length or an odd byte count can be made.
struct WoodShadeFile {
  std::uint16_t version = 2;
  std::uint16_t cell = 1;
  float origin_x = 0.0f;
  float origin_z = 0.0f;
  std::uint32_t side = 0;
  std::vector<std::uint16_t> values{};
  std::size_t extra_bytes = 0;
};
std::vector<std::uint8_t> write_wood_shade(const WoodShadeFile& file);

// A cave glow file: one line of four numbers per glow, in the shortest form that reads back the same.
std::string write_cave_glows(const std::vector<regions::CaveGlow>& glows);

// A waterfall file: one line of seven numbers per fall.
std::string write_falls(const std::vector<Fall>& falls);

// A paving file: the magic "OVPAVE1\n", then the raw DEFLATE of the body (the count, or `count` when set, then
// the cells' 11-byte records) and `extra_bytes` bytes of 0x55 inside the stream, so that a body of a wrong
// length can be made.
struct PavingRecord {
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::uint8_t wear = 0;
  std::uint8_t moss = 0;
  std::uint8_t stone = 0;
};
struct PavingFile {
  std::vector<PavingRecord> cells{};
  std::optional<std::uint32_t> count{};
  std::size_t extra_bytes = 0;
};
std::vector<std::uint8_t> write_paving(const PavingFile& file);

// A tile index list: one "i j" line per tile.
std::string write_tile_index(const std::vector<far_rock::TileIndex>& tiles);

// A sound places file, as the world export's sound places step writes "chunks/sounds.txt" (and the arena's
// "arena/sounds.txt"): a comment line, then one line per record, the emitters, still waters, named areas and
// braziers in that order, their numbers in the shortest form that reads back the same. An emitter's kind code
// is written as its word; a code with no word (`kNoKind`) stops the program. The chunk lists are not written:
// the reader rebuilds them.
std::string write_sound_places(const sound_places::SoundPlaces& places);

}  // namespace ov_world::sample
