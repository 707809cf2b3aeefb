/*
 * Turns in-memory descriptions of far files into bytes. A body is first laid out uncompressed; the
 * terrain and rock writers then put it, deflated, behind a header of their own, while
 * wrap_far_body puts just a magic and a version before a body it is given. Optional counts, sizes
 * and streams replace the derived values, so a caller can produce a file whose header disagrees
 * with its contents.
 */
#include "ov_world/testing/far_writers.hpp"

#include "ov_platform/testing/deflate.hpp"

#include <bit>
#include <cstring>

namespace ov_world::testing {
namespace {

// Little-endian appends, the far files' only byte order.
class FarBytes {
 public:
  // The argument's type sets the field's width in the file, so counts held as size_t must be cast
  // before they are passed. Changing a field's type in one of the file structs changes the layout
  // too.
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
  // Writes neither a length nor a terminator; a caller that needs one puts it first, as
  // far_trees_body does.
  FarBytes& text(std::string_view run) {
    bytes_.insert(bytes_.end(), run.begin(), run.end());
    return *this;
  }
  // Moves the buffer out, so it has to be the last call on the builder.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A given stream is used as it stands, even if it does not inflate to the body.
std::vector<std::uint8_t> stream_or_deflate(const std::optional<std::vector<std::uint8_t>>& stream,
                                            std::span<const std::uint8_t> body) {
  return stream ? *stream : ov_platform::testing::deflate_raw(body);
}

}  // namespace

// Stores each level as its difference from the left neighbour, or from the point above at the
// start of a row; the very first is kept whole. With two columns, 10 12 11 9 becomes 10, 2, 1,
// 65534. With columns at 0 the first test avoids a division by zero, and each level is subtracted
// from itself, giving 0.
std::vector<std::uint8_t> far_residuals(std::span<const std::uint16_t> levels, std::uint64_t columns) {
  FarBytes out;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    std::uint16_t from = 0;
    if (columns != 0 && k % columns != 0) {
      from = levels[k - 1];
    } else if (k >= columns) {
      from = levels[k - columns];
    }
    // The difference wraps modulo 65536, so adding it back with the same wrap restores the level
    // exactly.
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
  // Widened before multiplying, so the product is not cut to 32 bits where size_t is wider. If
  // columns is 0 the count is 0 and the divisions below never run.
  const std::size_t n = std::size_t{columns} * rows;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t c = k % columns;
    const std::uint64_t r = k / columns;
    // Levels that change a little from point to point, so that the body deflates about as a baked one does.
    f.levels.push_back(static_cast<std::uint16_t>((c * 37 + r * 53 + (c * r) % 97) & 0xFFFF));
    // The byte planes wrap at 256: column 300 stores 44.
    f.red.push_back(static_cast<std::uint8_t>(c));
    f.green.push_back(static_cast<std::uint8_t>(r));
    f.blue.push_back(static_cast<std::uint8_t>(k));
    f.quarters.push_back(static_cast<std::uint8_t>(k * 7));
    f.water.push_back(static_cast<std::uint8_t>(c < 4 ? 255 : 0));
    f.snow.push_back(static_cast<std::uint16_t>(2000 + r));
  }
  return f;
}

std::vector<std::uint8_t> far_terrain_body(const FarTerrainFile& file) {
  FarBytes out;
  out.raw(far_residuals(file.levels, file.columns));
  // The planes follow one another whole rather than interleaved by point, so a reader needs the
  // point count to find where each starts.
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
  // This is the size of the body before deflating, not the length of the stream that follows.
  out.put(file.body_size.value_or(static_cast<std::uint32_t>(body.size())));
  out.raw(stream_or_deflate(file.stream, body));
  return out.take();
}

std::vector<std::uint8_t> far_rock_body(const FarRockFile& file) {
  FarBytes out;
  // The level grid is square, so its side doubles as the row length for the residuals.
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
  // The length takes one byte, so a name must not exceed 255 bytes.
  for (const std::string& name : file.names) out.put(static_cast<std::uint8_t>(name.size())).text(name);
  // An override changes only the number written; the loop still writes all the tiles present. The
  // tree count of each tile works the same way.
  out.put(file.tile_count.value_or(static_cast<std::uint32_t>(file.tiles.size())));
  for (const FileTreeTile& tile : file.tiles) {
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
      // Nine coordinates make a triangle, rounded down: 18 or 20 coordinates both give 2, yet all
      // of them are written.
      out.put(c.triangles.value_or(static_cast<std::uint32_t>(c.coords.size() / 9)));
      for (const std::uint16_t v : c.coords) out.put(v);
      out.raw(c.colours);
    }
  }
  out.raw(file.trailing);
  return out.take();
}

std::vector<std::uint8_t> wrap_far_body(std::string_view magic, std::uint16_t version,
                                        std::span<const std::uint8_t> body) {
  FarBytes out;
  out.text(magic).put(version).raw(ov_platform::testing::deflate_raw(body));
  return out.take();
}

}  // namespace ov_world::testing
