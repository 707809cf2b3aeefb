/*
 * Encodes far terrain, rock, tree and building records as little-endian files and makes the sample
 * land that fills them. The body functions lay out plain bytes through a shared appender; the
 * writers and the wrapper then put a header before the deflated body. Optional values in the
 * records replace a derived count, size or stream, so a caller can build a file whose parts
 * disagree. The sample makers take their ground from one height function of world position, so
 * overlapping maps agree. The two sample lists pair relative paths with finished bytes and leave
 * storing them to the caller.
 */
#include "ov_world/sample/far_writers.hpp"

#include "ov_platform/sample/deflate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <future>
#include <string_view>

namespace ov_world::sample {
namespace {

// Little-endian appends, the far files' only byte order.
class FarBytes {
 public:
  // The argument's type sets how many bytes go out, so the casts at the call sites are part of the
  // file layout: a std::uint16_t of 1 becomes the two bytes 1, 0.
  template <class T>
  FarBytes& put(T value) {
    const auto bits = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::little) {
      bytes_.insert(bytes_.end(), bits.begin(), bits.end());
    } else {
      bytes_.insert(bytes_.end(), bits.rbegin(), bits.rend());
    }
    return *this;
  }
  FarBytes& raw(std::span<const std::uint8_t> run) {
    bytes_.insert(bytes_.end(), run.begin(), run.end());
    return *this;
  }
  FarBytes& text(std::string_view run) {
    bytes_.insert(bytes_.end(), run.begin(), run.end());
    return *this;
  }
  // Moves the list out, so this is the last call on a writer.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A stream that is present is used as it stands, even an empty one, and the body then stays out of
// the file.
std::vector<std::uint8_t> stream_or_deflate(const std::optional<std::vector<std::uint8_t>>& stream,
                                            std::span<const std::uint8_t> body) {
  return stream ? *stream : ov_platform::sample::deflate_raw(body);
}

}  // namespace

// Each level is stored as its difference from the one to its left; a row's first level is taken
// from the one above it, and the very first from 0. With 3 columns, the levels 10, 12, 11, 20
// become 10, 2, 65535, 10.
std::vector<std::uint8_t> far_residuals(std::span<const std::uint16_t> levels, std::uint64_t columns) {
  FarBytes out;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    std::uint16_t from = 0;
    // The zero test comes first to keep the modulo from dividing by zero. With 0 columns the other
    // branch takes each level from itself, so the residuals are all 0.
    if (columns != 0 && k % columns != 0) {
      from = levels[k - 1];
    } else if (k >= columns) {
      from = levels[k - columns];
    }
    // The cast wraps modulo 65536, so a fall of 1 is stored as 65535, and adding that back in 16
    // bits gives the level again.
    out.put(static_cast<std::uint16_t>(levels[k] - from));
  }
  return out.take();
}

FarTerrainFile sample_far_terrain(std::uint32_t columns, std::uint32_t rows) {
  FarTerrainFile f;
  f.columns = columns;
  f.rows = rows;
  f.origin = {-4096, 2048};
  f.fine_origin = {-4000, 2100};
  f.lowest = -50;
  f.highest = 1950;
  // Widened before the product is formed. With 0 columns the loop does not run, so the divisions
  // by columns are never reached.
  const std::size_t n = std::size_t{columns} * rows;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t c = k % columns;
    const std::uint64_t r = k / columns;
    // Levels that change a little from point to point, so that the body deflates about as a baked one does.
    f.levels.push_back(static_cast<std::uint16_t>((c * 37 + r * 53 + (c * r) % 97) & 0xFFFF));
    f.red.push_back(static_cast<std::uint8_t>(c));
    f.green.push_back(static_cast<std::uint8_t>(r));
    f.blue.push_back(static_cast<std::uint8_t>(k));
    f.quarters.push_back(static_cast<std::uint8_t>(k * 7));
    f.water.push_back(static_cast<std::uint8_t>(c < 4 ? 255 : 0));
    f.snow.push_back(static_cast<std::uint16_t>(2000 + r));
  }
  return f;
}

// Whole planes follow one another, not interleaved points. A point takes 9 bytes in all: 2 of
// level residual, 5 in the byte planes and 2 of snow, which is not delta-coded. Each plane goes
// out at its own length, so a full map needs columns × rows values in each.
std::vector<std::uint8_t> far_terrain_body(const FarTerrainFile& file) {
  FarBytes out;
  out.raw(far_residuals(file.levels, file.columns));
  out.raw(file.red).raw(file.green).raw(file.blue).raw(file.quarters).raw(file.water);
  for (const std::uint16_t s : file.snow) out.put(s);
  return out.take();
}

std::vector<std::uint8_t> write_far_terrain(const FarTerrainFile& file) {
  const std::vector<std::uint8_t> body = far_terrain_body(file);
  FarBytes out;
  out.text("OVFR").put(file.version).put(file.spacing).put(file.origin[0]).put(file.origin[1]);
  out.put(file.columns).put(file.rows).put(file.fine_origin[0]).put(file.fine_origin[1]);
  out.put(file.lowest).put(file.highest);
  // The derived size is that of the body before deflating. Replacing the stream does not change
  // it; body_size has to be set for that.
  out.put(file.body_size.value_or(static_cast<std::uint32_t>(body.size())));
  out.raw(stream_or_deflate(file.stream, body));
  return out.take();
}

// The map is square, so its side serves as the row length for the residuals.
std::vector<std::uint8_t> far_rock_body(const FarRockFile& file) {
  FarBytes out;
  out.raw(far_residuals(file.levels, file.side)).raw(file.kinds);
  return out.take();
}

std::vector<std::uint8_t> write_far_rock(const FarRockFile& file) {
  const std::vector<std::uint8_t> body = far_rock_body(file);
  FarBytes out;
  out.text("OVRK").put(file.version).put(file.spacing).put(file.origin[0]).put(file.origin[1]).put(file.side);
  out.put(file.lowest).put(file.highest);
  out.put(file.body_size.value_or(static_cast<std::uint32_t>(body.size())));
  out.raw(stream_or_deflate(file.stream, body));
  return out.take();
}

std::vector<std::uint8_t> far_trees_body(const FarTreesFile& file) {
  FarBytes out;
  out.put(static_cast<std::uint16_t>(file.names.size()));
  // The length goes into one byte, so a name may have at most 255 bytes.
  for (const std::string& name : file.names) out.put(static_cast<std::uint8_t>(name.size())).text(name);
  out.put(file.tile_count.value_or(static_cast<std::uint32_t>(file.tiles.size())));
  for (const FileTreeTile& tile : file.tiles) {
    // A replaced count changes just the declared number; the trees written after it remain those
    // in the list.
    out.put(tile.x).put(tile.z).put(tile.count.value_or(static_cast<std::uint32_t>(tile.trees.size()))).put(tile.base);
    for (const FileTree& t : tile.trees) {
      out.put(t.model).put(t.variant).put(t.yaw).put(t.x).put(t.z).put(t.y).put(t.width_scale).put(t.height_scale);
    }
  }
  out.raw(file.trailing);
  return out.take();
}

std::vector<std::uint8_t> far_buildings_body(const FarBuildingsFile& file) {
  FarBytes out;
  out.put(static_cast<std::uint32_t>(file.tiles.size()));
  for (const FileBuildingTile& tile : file.tiles) {
    out.put(tile.x).put(tile.z).put(static_cast<std::uint32_t>(tile.chunks.size()));
    for (const FileBuildingChunk& c : tile.chunks) {
      out.put(c.i).put(c.j).put(c.base);
      // Nine coordinates make a triangle, three for each corner. The colours carry no count of
      // their own.
      out.put(c.triangles.value_or(static_cast<std::uint32_t>(c.coords.size() / 9)));
      for (const std::uint16_t v : c.coords) out.put(v);
      out.raw(c.colours);
    }
  }
  out.raw(file.trailing);
  return out.take();
}

// Unlike the terrain and rock headers, this one holds no body size: the deflated stream follows
// the version directly.
std::vector<std::uint8_t> wrap_far_body(std::string_view magic, std::uint16_t version,
                                        std::span<const std::uint8_t> body) {
  FarBytes out;
  out.text(magic).put(version).raw(ov_platform::sample::deflate_raw(body));
  return out.take();
}

}  // namespace ov_world::sample

namespace ov_world::sample {
namespace {

// The sample land: hills up to about 400 m rising away from the world's zero, greener low and greyer high.
float sample_height(double x, double z) {
  // Depends on nothing but the position, so neighbouring tiles get equal heights on a shared edge
  // and threads can call it together. At the world's zero it gives 20 m.
  const double r = std::sqrt(x * x + z * z);
  return static_cast<float>(20.0 + 0.04 * r + 120.0 * std::sin(x / 1700.0) * std::cos(z / 1300.0) +
                            60.0 * std::sin((x + z) / 610.0));
}

FarTerrainFile sample_land(std::uint32_t side, std::uint16_t spacing, std::array<std::int32_t, 2> origin,
                           std::array<std::int32_t, 2> fine_origin) {
  FarTerrainFile f;
  f.columns = f.rows = side;
  f.spacing = spacing;
  f.origin = origin;
  f.fine_origin = fine_origin;
  f.lowest = -100;
  f.highest = 900;
  const std::size_t n = std::size_t{side} * side;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = origin[0] + static_cast<double>(k % side) * spacing;
    const double z = origin[1] + static_cast<double>(k / side) * spacing;
    const float h = sample_height(x, z);
    const float level = (h - f.lowest) / (f.highest - f.lowest) * 65535.0f;
    // The clamp is needed: the west beyond map's first point, (-20480, -8192), comes to about 955
    // m, over the 900 m top, and is stored as 65535. Converting an out-of-range float to 16 bits
    // would be undefined.
    f.levels.push_back(static_cast<std::uint16_t>(std::clamp(level, 0.0f, 65535.0f)));
    const float t = std::clamp(h / 400.0f, 0.0f, 1.0f);
    f.red.push_back(static_cast<std::uint8_t>(70 + 60 * t));
    f.green.push_back(static_cast<std::uint8_t>(110 + 10 * t));
    f.blue.push_back(static_cast<std::uint8_t>(50 + 70 * t));
    f.quarters.push_back(static_cast<std::uint8_t>(h < 250 ? 48 : 0));  // 12 m of wood on the lower slopes
    f.water.push_back(static_cast<std::uint8_t>(h < 0 ? 255 : 0));
    f.snow.push_back(static_cast<std::uint16_t>(1000 + 350));  // snow from 350 m
  }
  return f;
}

// The corner of the coarse map's tile (0, 0): the far grid is 6 × 6 tiles of 1024 m from there.
constexpr std::array<std::int32_t, 2> kTileOrigin{-3072, -3072};

// Fine tile (i, j): 129 × 129 points 8 m apart from the tile's corner.
FarTerrainFile sample_fine(std::int32_t i, std::int32_t j) {
  // 128 steps of 8 m make 1024 m, so a tile's last row and column lie on its neighbours' first.
  const std::array<std::int32_t, 2> corner{kTileOrigin[0] + 1024 * i, kTileOrigin[1] + 1024 * j};
  return sample_land(129, 8, corner, kTileOrigin);
}

// Rock tile (i, j): the tile's square 4 m apart with a 16 m margin, over the same gentle land (no steep cell:
// the middle cliffs read it and build nothing).
FarRockFile sample_rock(std::int32_t i, std::int32_t j) {
  FarRockFile rock;
  // The margin is 4 samples on each side: 264 steps of 4 m are 1056 m, the tile's 1024 m and twice
  // 16 m.
  rock.origin = {kTileOrigin[0] + 1024 * i - 16, kTileOrigin[1] + 1024 * j - 16};
  rock.side = 265;
  rock.lowest = -100;
  rock.highest = 900;
  for (std::uint32_t r = 0; r < rock.side; ++r) {
    for (std::uint32_t c = 0; c < rock.side; ++c) {
      const float h = sample_height(rock.origin[0] + 4.0 * c, rock.origin[1] + 4.0 * r);
      // The 100 and 1000 repeat the lowest height and the range set above, so they must change
      // along with them.
      rock.levels.push_back(static_cast<std::uint16_t>(std::clamp((h + 100.0f) / 1000.0f * 65535.0f, 0.0f, 65535.0f)));
      rock.kinds.push_back(0);
    }
  }
  return rock;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sample_far_grid_files() {
  using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
  // The tiles are made side by side (every run of `make_sample_world` writes them), gathered in grid order.
  std::vector<std::future<Files>> tiles;
  std::string index;
  for (std::int32_t j = 0; j < kFarGridTiles; ++j) {
    for (std::int32_t i = 0; i < kFarGridTiles; ++i) {
      // The indices are captured by value because the loop moves on while the task runs. The index
      // text is built outside the task, so the threads share no data.
      tiles.push_back(std::async(std::launch::async, [i, j] {
        Files tile;
        tile.emplace_back(fmt::format("far/fine/{}_{}.bin", i, j), write_far_terrain(sample_fine(i, j)));
        tile.emplace_back(fmt::format("far/rock/{}_{}.bin", i, j), write_far_rock(sample_rock(i, j)));
        return tile;
      }));
      index += fmt::format("{} {}\n", i, j);
    }
  }
  Files files;
  // Taking the futures in the order they were made keeps the list the same whichever tile finishes
  // first; get also passes on an exception thrown in a task.
  for (std::future<Files>& tile : tiles) {
    for (auto& file : tile.get()) files.push_back(std::move(file));
  }
  files.emplace_back("far/rock/index.txt", std::vector<std::uint8_t>(index.begin(), index.end()));
  return files;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sample_far_files() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  // 256 steps of 32 m cover -4096 to 4096 m on both axes.
  files.emplace_back("far/coarse.bin", write_far_terrain(sample_land(257, 32, {-4096, -4096}, kTileOrigin)));
  // Tiles (2, 2) to (3, 3) of the grid: the four around the world's zero.
  for (std::int32_t j = 2; j <= 3; ++j) {
    for (std::int32_t i = 2; i <= 3; ++i) {
      files.emplace_back(fmt::format("far/fine/{}_{}.bin", i, j), write_far_terrain(sample_fine(i, j)));
    }
  }
  // The far rock: tile (3, 3), the square from the world's zero.
  const std::string_view rock_index = "3 3\n";
  // Lists just the rock tile made below. The full grid's list uses this same path with a longer
  // index, so the two lists cannot both keep theirs in one directory.
  files.emplace_back("far/rock/index.txt", std::vector<std::uint8_t>(rock_index.begin(), rock_index.end()));
  files.emplace_back("far/rock/3_3.bin", write_far_rock(sample_rock(3, 3)));
  // Two beyond maps, 65 × 65 points 256 m apart, west and east of the coarse map.
  FarBytes beyond;
  beyond.text("OVFB").put(std::uint16_t{1}).put(std::uint16_t{2});
  // Each map is 64 × 256 = 16384 m wide, so the west one ends at x -4096 and the east one begins
  // at 4096, right at the coarse map's sides.
  for (const std::int32_t x : {-4096 - 16384, 4096}) {
    const std::vector<std::uint8_t> map = write_far_terrain(sample_land(65, 256, {x, -8192}, {x, -8192}));
    // Each map is a complete terrain file of varying deflated length, hence the size before it.
    beyond.put(static_cast<std::uint32_t>(map.size())).raw(map);
  }
  files.emplace_back("far/beyond.bin", beyond.take());
  // Far trees: one model, a loose wood in each of the four tiles around the world's zero.
  FarTreesFile trees;
  trees.names = {"scotsPine/tree"};  // the near woods' pine, a conifer by its name
  for (std::int32_t j = -1; j <= 0; ++j) {
    for (std::int32_t i = -1; i <= 0; ++i) {
      FileTreeTile tile{.x = i, .z = j, .base = 0};
      for (std::uint16_t k = 0; k < 40; ++k) {
        // Positions are in 1/64 m, so 65536 spans the 1024 m tile. The modulo folds the steps back
        // into it: for k = 16, z is 65584 - 65536 = 48, or 0.75 m.
        const std::uint16_t x = static_cast<std::uint16_t>((k * 1637u) % 65536u),
                            z = static_cast<std::uint16_t>((k * 4099u) % 65536u);
        // The height is stored below in 1/20 m over the tile's base of 0, so 20 m becomes 400.
        // Ground under the sea is raised to 0 first, as a negative value would not fit the
        // unsigned field.
        const float h = sample_height(1024.0 * i + x / 64.0, 1024.0 * j + z / 64.0);
        tile.trees.push_back({.model = 0,
                              .variant = 0,
                              .yaw = static_cast<std::uint8_t>(k * 37),
                              .x = x,
                              .z = z,
                              .y = static_cast<std::uint16_t>(std::max(0.0f, h) * 20.0f)});
      }
      trees.tiles.push_back(std::move(tile));
    }
  }
  files.emplace_back("chunks/fartrees.bin", wrap_far_body("OVFT", 1, far_trees_body(trees)));
  // Far buildings: one tile with a house shell of two triangles in chunk (3, 2).
  FarBuildingsFile buildings;
  FileBuildingTile tile{.x = 0, .z = 0};
  // The 18 coordinates are six corners, giving a derived count of 18 / 9 = 2 triangles. They share
  // an edge and form one sloping rectangle. The 18 colour bytes are three for each corner.
  tile.chunks.push_back({.i = 3,
                         .j = 2,
                         .base = 0,
                         .coords = {16384, 5120, 16384, 18944, 5120, 16384, 16384, 7680, 18944, 18944, 5120, 16384,
                                    18944, 7680, 18944, 16384, 7680, 18944},
                         .colours = std::vector<std::uint8_t>(18, 180)});
  buildings.tiles.push_back(std::move(tile));
  files.emplace_back("far/buildings.bin", wrap_far_body("OVFB", 1, far_buildings_body(buildings)));
  return files;
}

}  // namespace ov_world::sample
