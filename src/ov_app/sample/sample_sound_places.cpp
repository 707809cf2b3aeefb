/*
 * Builds two sets of sound places, one for the open world and one for the arena, and writes each
 * out as text. Positions come from the sample pond's constants, the lights text and a ring of
 * angles, while brazier heights come from the generated chunk's height grid. Missing heights, an
 * unreadable fire position or a failed write end in `fatal`.
 */
#include "ov_app/sample/sample_sound_places.hpp"

#include "ov_app/sample/sample_kit.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/layer_writers.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::sample {
namespace {

namespace world_places = ov_world::sound_places;

// The sample chunks' ground at (x, z): the height of the nearest point of its chunk's 1 m grid, as the chunk
// reader gives it.
double sample_ground(double x, double z) {
  const ov_world::ChunkCoord c = ov_world::ChunkCoord::containing(x, z);
  const ov_world::sample::ChunkFile chunk =
      ov_world::sample::sample_chunk_file(c, ov_world::sample::kProgramSampleWorld);
  constexpr std::size_t kSide = ov_world::chunk_data::kGridSide;
  // The size is checked as well as the presence because the index below relies on full rows of
  // `kSide`.
  if (!chunk.heights || chunk.heights->size() != kSide * kSide) {
    ov_base::fatal("sample chunk {} {} has no height grid", c.i, c.j);
  }
  // The clamp comes before the cast so that a negative value never becomes a huge index; 63.7
  // rounds to 64 and stays in range.
  const auto cell = [](double local) { return static_cast<std::size_t>(std::clamp(std::round(local), 0.0, 64.0)); };
  // Rows run along z and heights are stored in 1/256 m. With `c.i` = 1, x = 70.4 lies 6.4 m into
  // the chunk and reads column 6; a stored 2560 is 10 m.
  return (*chunk.heights)[cell(z - 64.0 * c.j) * kSide + cell(x - 64.0 * c.i)] / 256.0;
}

void write_places_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A failed open also leaves the stream failed, so this one test covers both opening and writing.
  if (!out) ov_base::fatal("cannot write {}", path.string());
}

}  // namespace

world_places::SoundPlaces sample_world_sound_places(std::int32_t rings) {
  world_places::SoundPlaces out;
  const ov_world::sample::PondShape& pond = ov_world::sample::kSamplePond;
  const double pond_x = 64.0 * ov_world::sample::kSamplePondChunk.i + pond.x;
  const double pond_z = 64.0 * ov_world::sample::kSamplePondChunk.j + pond.z;
  out.emitters.push_back({pond_x, pond.level, pond_z, 1.0, world_places::kind_from_name("frogs")});
  out.waters.push_back({pond_x, pond_z, std::max(pond.half_x, pond.half_z), pond.level});
  // The lights file's lamps "l x y z flame": flame 1 is a fire.
  const std::string lights = sample_lights(rings);
  for (const std::string_view line : ov_base::split_lines(lights)) {
    const std::vector<std::string_view> words = ov_base::split_whitespace(line);
    // The flag is compared as text, and lines of another shape are skipped without an error.
    if (words.size() != 5 || words[0] != "l" || words[4] != "1") continue;
    const std::optional<double> x = ov_base::parse_f64(words[1]);
    const std::optional<double> z = ov_base::parse_f64(words[3]);
    if (!x || !z) ov_base::fatal("a sample fire without its place: {}", line);
    out.braziers.push_back({*x, sample_ground(*x, *z), *z});
  }
  return out;
}

world_places::SoundPlaces sample_arena_sound_places() {
  world_places::SoundPlaces out;
  const double out_by = ov_world::sample::kSampleArenaRadius + 3.0;
  for (int k = 0; k < 4; ++k) {
    // The angles are 45, 135, 225 and 315 degrees. A radius of 20 would give `out_by` = 23, about
    // 16.3 m from the centre along both axes.
    const double a = std::numbers::pi / 4.0 + std::numbers::pi / 2.0 * k;
    const double x = ov_world::sample::kSampleArenaCentre + out_by * std::cos(a);
    const double z = ov_world::sample::kSampleArenaCentre + out_by * std::sin(a);
    out.braziers.push_back({x, sample_ground(x, z), z});
  }
  return out;
}

void write_sample_sound_places(const std::filesystem::path& folder, std::int32_t rings) {
  write_places_text(folder / world_places::kChunksPath,
                    ov_world::sample::write_sound_places(sample_world_sound_places(rings)));
  write_places_text(folder / world_places::kArenaPath,
                    ov_world::sample::write_sound_places(sample_arena_sound_places()));
}

}  // namespace ov_app::sample
