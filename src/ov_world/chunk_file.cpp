#include "ov_world/chunk_file.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/try.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/inflate.hpp"
#include "ov_world/chunk_cursor.hpp"
#include "ov_world/chunk_mesh.hpp"
#include "ov_world/colliders.hpp"
#include "ov_world/insides.hpp"
#include "ov_world/internal/fixed_point.hpp"
#include "ov_world/internal/placement_parts.hpp"
#include "ov_world/internal/value_noise.hpp"
#include "ov_world/kit_settling.hpp"
#include "ov_world/props.hpp"

#include <emmintrin.h>
#include <fmt/format.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace ov_world::chunk_file {

using namespace chunk_data;
using ov_base::load_le;
using ov_base::Status;

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'O', 'V', 'C', 'H'};
constexpr std::uint64_t kMaxModels = 65536;
// The fewest bytes a body placement takes, for the count check.
constexpr std::uint64_t kPlacementBytes = 13;
constexpr std::size_t kMaskBytes = 529;

// Calls `visit(cell)` for each grid cell whose mask bit is set, in ascending order, and stops at the first
// failure. Walks the set bits only: the masks are mostly clear, and the bits past the last cell are ignored.
// The mask is taken eight bytes at a time as a little-endian word, whose bit k is bit k % 8 of byte k / 8:
// the same cells in the same order, leaving the inner loop once a word rather than once a byte (a branch
// that mispredicts often, as each row's run of set bits falls differently across the bytes).
template <class Visit>
auto for_each_masked(std::span<const std::uint8_t> mask, Visit visit) -> decltype(visit(std::size_t{0})) {
  const auto walk = [&](std::uint64_t bits, std::size_t first_cell) -> decltype(visit(std::size_t{0})) {
    while (bits != 0) {
      const std::size_t cell = first_cell + static_cast<std::size_t>(std::countr_zero(bits));
      if (cell >= kGridCells) return {};
      OV_CHECK(visit(cell));
      bits &= bits - 1;
    }
    return {};
  };
  std::size_t b = 0;
  for (; mask.size() - b >= 8; b += 8) OV_CHECK(walk(load_le<std::uint64_t>(mask.data() + b), b * 8));
  for (; b < mask.size(); ++b) OV_CHECK(walk(mask[b], b * 8));
  return {};
}

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

Status read_heights(ChunkCursor& in, std::vector<float>& heights) {
  OV_TRY(const std::uint8_t present, in.u8());
  if (present == 0) return {};
  // Each value is its left neighbour plus the step above it plus the stored delta, all wrapping in 32 bits
  // (so in any order). The row above the first is zeros, which gives it no step. Summed along the row, the
  // steps leave the value above plus the row's running sum of deltas: the running sum is the one serial
  // step, and adding the row above and scaling to metres run over whole rows.
  std::array<std::uint32_t, kGridSide> rows[2] = {};
  heights.resize(kGridCells);
  float* out = heights.data();
  // A row's deltas are read first, as one run when they all take the cursor's fast paths.
  std::array<std::int32_t, kGridSide> deltas;
  for (std::size_t r = 0; r < kGridSide; ++r, out += kGridSide) {
    if (!in.zigzag_i32_run(deltas.data(), kGridSide)) [[unlikely]] {
      for (std::int32_t& d : deltas) {
        OV_TRY(d, in.zigzag_i32());
      }
    }
    std::uint32_t* row = rows[r % 2].data();
    const std::uint32_t* above = rows[(r + 1) % 2].data();
    // Four values at a time: the running sum within the four by two shifted adds, plus the sum so far.
    // Dividing by 256 is multiplying by 1/256, exactly, as the scalar step does.
    static_assert(kGridSide == 16 * 4 + 1);
    const __m128i* d4 = reinterpret_cast<const __m128i*>(deltas.data());
    const __m128i* above4 = reinterpret_cast<const __m128i*>(above);
    const __m128 scale = _mm_set1_ps(internal::from_256ths_f(1.0f));
    __m128i sum = _mm_setzero_si128();
    for (std::size_t q = 0; q < 16; ++q) {
      __m128i v = _mm_loadu_si128(d4 + q);
      v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
      v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
      v = _mm_add_epi32(v, sum);
      sum = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
      const __m128i value = _mm_add_epi32(v, _mm_loadu_si128(above4 + q));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row) + q, value);
      _mm_storeu_ps(out + 4 * q, _mm_mul_ps(_mm_cvtepi32_ps(value), scale));
    }
    const std::uint32_t last =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum)) + static_cast<std::uint32_t>(deltas[64]) + above[64];
    row[64] = last;
    out[64] = internal::from_256ths_f(static_cast<float>(static_cast<std::int32_t>(last)));
  }
  return {};
}

// Written for both cursors (chunk_cursor.hpp), as are the cave layer and the placements below: they are read
// through the quick cursor first.
template <class In>
using StatusOf = std::expected<void, typename In::Error>;

template <class In>
StatusOf<In> read_water(In& in, std::vector<float>& water) {
  OV_TRY(const std::uint8_t present, in.u8());
  if (present == 0) return {};
  OV_TRY(const auto mask, in.bytes(kMaskBytes));
  water.assign(kGridCells, std::numeric_limits<float>::quiet_NaN());
  std::int32_t sum = 0;
  return for_each_masked(mask, [&](std::size_t k) -> StatusOf<In> {
    OV_TRY(const std::int32_t d, in.zigzag_i32());
    sum = wrapping_add(sum, d);
    water[k] = internal::from_256ths_f(static_cast<float>(sum));
    return {};
  });
}

Status read_ground(ChunkCursor& in, std::vector<std::uint8_t>& ground) {
  OV_TRY(const std::uint8_t present, in.u8());
  if (present == 0) return {};
  OV_TRY(const auto run, in.bytes(kGridCells));
  ground.assign(run.begin(), run.end());
  return {};
}

Status read_model_names(ChunkCursor& in, std::vector<std::string>& names) {
  OV_TRY(const std::uint64_t count, in.varint());
  if (count > kMaxModels) return std::unexpected(fmt::format("{} models: more than a u16 indexes", count));
  // Every name takes at least its length byte.
  names.reserve(static_cast<std::size_t>(std::min(count, in.remaining())));
  for (std::uint64_t k = 0; k < count; ++k) {
    OV_TRY(const std::uint64_t length, in.varint());
    OV_TRY(const auto run, in.bytes(length));
    const std::string_view text(reinterpret_cast<const char*>(run.data()), run.size());
    if (const auto fault = ov_base::utf8_error(text)) return std::unexpected(fmt::format("model name: {}", *fault));
    names.emplace_back(text);
  }
  return {};
}

template <class In>
std::expected<void, typename In::Error> read_placements(In& in, std::uint16_t version, ChunkCoord header,
                                                        float base_height, std::size_t models,
                                                        std::vector<Placement>& placements) {
  for (std::size_t m = 0; m < models; ++m) {
    OV_TRY(const std::uint64_t count, in.varint());
    if (count > in.remaining() / kPlacementBytes) {
      return std::unexpected(fmt::format("{} placements of model {}: more than the file holds", count, m));
    }
    // Grows geometrically: reserving each model's exact count would move the whole list once per model.
    const std::size_t needed = placements.size() + static_cast<std::size_t>(count);
    if (needed > placements.capacity()) placements.reserve(std::max(needed, 2 * placements.capacity()));
    for (std::uint64_t n = 0; n < count; ++n) {
      // Filled in place rather than built and pushed (a failure drops the whole list).
      Placement& p = placements.emplace_back();
      OV_TRY(const std::uint16_t x, in.u16());
      OV_TRY(const std::uint16_t z, in.u16());
      OV_TRY(const std::int32_t y, in.zigzag_i32());
      OV_TRY(const std::uint8_t omitted, in.u8());
      if (omitted > 3) return std::unexpected(fmt::format("rotation component {}", omitted));
      std::array<std::int16_t, 3> stored;
      for (std::int16_t& s : stored) {
        OV_TRY(s, in.i16());
      }
      // The scale base is exact in a double for every stored value the exporter writes (below 2^53).
      double s;
      if (version == 1) {
        OV_TRY(const std::uint64_t v, in.varint());
        s = static_cast<double>(v);
      } else {
        OV_TRY(const std::int32_t v, in.zigzag_i32());
        s = v;
      }
      OV_TRY(const std::int32_t dy, in.zigzag_i32());
      OV_TRY(const std::int32_t dz, in.zigzag_i32());
      p.position = {static_cast<float>(x) / 512.0f - 32.0f,
                    internal::from_256ths_f(static_cast<float>(y)) + base_height,
                    static_cast<float>(z) / 512.0f - 32.0f};
      p.rotation = internal::rebuild_rotation(omitted, stored);
      p.scale = {static_cast<float>(internal::from_4096ths(s)), static_cast<float>(internal::from_4096ths(s + dy)),
                 static_cast<float>(internal::from_4096ths(s + dz))};
      p.variation = placement_variation(header, x, z);
      p.model = static_cast<std::uint16_t>(m);
    }
  }
  return {};
}

// A tint byte in hundredths, from a table of the 256 quotients made once: the same bits as dividing each time.
const std::array<float, 256>& tint_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b) t[b] = static_cast<float>(b) / 100.0f;
    return t;
  }();
  return table;
}

Status read_tints(ChunkCursor& in, std::vector<Placement>& placements) {
  const std::size_t count = placements.size();
  OV_TRY(const auto run, in.bytes(3 * static_cast<std::uint64_t>(count)));
  const std::array<float, 256>& hundredths = tint_table();
  for (std::size_t k = 0; k < count; ++k) {
    placements[k].tint = {hundredths[run[k]], hundredths[run[count + k]], hundredths[run[2 * count + k]]};
  }
  return {};
}

Status read_flags(ChunkCursor& in, std::vector<Placement>& placements) {
  OV_TRY(const auto run, in.bytes(placements.size()));
  for (std::size_t k = 0; k < placements.size(); ++k) placements[k].flags = run[k];
  return {};
}

template <class In>
StatusOf<In> read_cave(In& in, std::optional<CaveLayer>& layer) {
  OV_TRY(const auto mask, in.bytes(kMaskBytes));
  CaveLayer& cave = layer.emplace();
  cave.floor.assign(kGridCells, std::numeric_limits<float>::quiet_NaN());
  cave.roof.assign(kGridCells, std::numeric_limits<float>::quiet_NaN());
  // The roofs follow the floors, one per floored cell in the same order. Until its roof is read, a floored
  // cell's roof slot holds the bits of the floor's running sum, which the roof's delta is added to.
  std::int32_t sum = 0;
  OV_CHECK(for_each_masked(mask, [&](std::size_t k) -> StatusOf<In> {
    OV_TRY(const std::int32_t d, in.zigzag_i32());
    sum = wrapping_add(sum, d);
    cave.floor[k] = internal::from_256ths_f(static_cast<float>(sum));
    cave.roof[k] = std::bit_cast<float>(sum);
    return {};
  }));
  OV_CHECK(for_each_masked(mask, [&](std::size_t k) -> StatusOf<In> {
    OV_TRY(const std::int32_t e, in.zigzag_i32());
    const auto floor_sum = std::bit_cast<std::int32_t>(cave.roof[k]);
    cave.roof[k] = internal::from_256ths_f(static_cast<float>(wrapping_add(floor_sum, e)));
    return {};
  }));
  return {};
}

// Reads a section that is read with its own cursor and must end exactly.
template <class Read>
Status read_exact(std::uint8_t tag, std::span<const std::uint8_t> bytes, Read read) {
  ChunkCursor in(bytes);
  OV_CHECK(read(in));
  if (!in.at_end()) return std::unexpected(fmt::format("section {}: {} bytes left over", tag, in.remaining()));
  return {};
}

Status read_mesh_into(std::uint8_t tag, std::span<const std::uint8_t> bytes, std::optional<ChunkMesh>& mesh) {
  return read_exact(tag, bytes, [&](ChunkCursor& in) -> Status {
    OV_TRY(mesh, read_chunk_mesh(in));
    return {};
  });
}

// The pieces of the solids record, gathered while the sections are read.
struct SolidParts {
  std::optional<std::vector<Collider>> colliders;
  std::optional<PropLists> props;
};

Status read_section(std::uint8_t tag, std::span<const std::uint8_t> bytes, ChunkData& data, SolidParts& solids) {
  const double origin_x = data.coord.origin_x();
  const double origin_z = data.coord.origin_z();
  switch (tag) {
    case 1:
      return read_exact(tag, bytes, [&](ChunkCursor& in) { return read_tints(in, data.placements); });
    case 2:
      return read_exact(tag, bytes, [&](ChunkCursor& in) {
        return read_quickly_or_checked(
            in, [&](auto& cursor) { return read_cave(cursor, data.cave); }, [&] { data.cave.reset(); });
      });
    case 3:
      return read_mesh_into(tag, bytes, data.mesh_a);
    case 4:
      return read_mesh_into(tag, bytes, data.mesh_b);
    case 5:
      return read_exact(tag, bytes, [&](ChunkCursor& in) { return read_flags(in, data.placements); });
    case 6:
      return read_mesh_into(tag, bytes, data.mesh_c);
    case 7: {
      auto draws = ov_buildings::draws::read_draws(bytes);
      if (!draws) return std::unexpected(fmt::format("kit draws: {}", draws.error()));
      data.kit_draws = std::make_shared<const ov_buildings::draws::KitDraws>(std::move(*draws));
      return {};
    }
    case 8:
    case 10: {
      auto colliders = colliders::read_colliders(bytes, origin_x, origin_z, data.heights, tag == 10);
      if (!colliders) {
        return std::unexpected(tag == 8 ? fmt::format("colliders (section 8): {}", colliders.error())
                                        : fmt::format("colliders: {}", colliders.error()));
      }
      solids.colliders = std::move(*colliders);
      return {};
    }
    case 9: {
      auto props = props::read_props(bytes, origin_x, origin_z);
      if (!props) return std::unexpected(fmt::format("gameplay props: {}", props.error()));
      solids.props = std::move(*props);
      return {};
    }
    case 11:
      return read_exact(tag, bytes, [&](ChunkCursor& in) -> Status {
        auto insides = insides::read_insides(in);
        if (!insides) return std::unexpected(fmt::format("insides: {}", insides.error()));
        data.insides = std::move(*insides);
        return {};
      });
    default:
      return {};  // tag 0 and tags 12 to 255 are skipped whole
  }
}

Status read_sections(ChunkCursor& body, ChunkData& data, SolidParts& solids) {
  std::array<bool, 256> seen{};
  while (!body.at_end()) {
    OV_TRY(const std::uint8_t tag, body.u8());
    OV_TRY(const std::uint64_t length, body.varint());
    OV_TRY(const auto bytes, body.bytes(length));
    if (seen[tag]) return std::unexpected(fmt::format("section {} twice", tag));
    if ((tag == 8 && seen[10]) || (tag == 10 && seen[8])) {
      return std::unexpected("colliders in both sections 8 and 10");
    }
    seen[tag] = true;
    OV_CHECK(read_section(tag, bytes, data, solids));
  }
  return {};
}

// Reads the inflated body into `data`, whose coordinate is already the requested one: world positions of
// colliders and props are placed on that chunk, like its heights. `header` seeds the placement variation.
Status read_body(std::span<const std::uint8_t> body_bytes, std::uint16_t version, ChunkCoord header, ChunkData& data) {
  ChunkCursor body(body_bytes);
  OV_TRY(data.base_height, body.f32());
  OV_TRY(data.second_level, body.f32());
  OV_CHECK(read_heights(body, data.heights));
  OV_CHECK(read_quickly_or_checked(
      body, [&](auto& in) { return read_water(in, data.water); }, [&] { data.water.clear(); }));
  OV_CHECK(read_ground(body, data.ground_a));
  OV_CHECK(read_ground(body, data.ground_b));
  OV_CHECK(read_model_names(body, data.model_names));
  OV_CHECK(read_quickly_or_checked(
      body,
      [&](auto& in) {
        return read_placements(in, version, header, data.base_height, data.model_names.size(), data.placements);
      },
      [&] { data.placements.clear(); }));

  SolidParts solids;
  if (version == 2) {
    OV_CHECK(read_sections(body, data, solids));
  } else if (!body.at_end()) {
    return std::unexpected(fmt::format("{} bytes left over", body.remaining()));
  }

  if (solids.colliders || solids.props) {
    auto made = std::make_shared<ChunkSolids>();
    if (solids.colliders) made->colliders = std::move(*solids.colliders);
    if (solids.props) made->props = std::move(*solids.props);
    // A section that lists nothing still counts only when something was read from it.
    if (!made->colliders.empty() || !made->props.empty()) {
      OV_TRY(made->grid, colliders::build_collider_grid(made->colliders));
      data.solids = std::move(made);
    }
  }
  if (data.kit_draws != nullptr) kit_settling::settle_kit_pieces(data);
  return {};
}

// The buffer a chunk's body is inflated into, kept by each thread between reads: the body is read and
// dropped within one call, and reusing its buffer spares every read an allocation (and the allocator's
// giving pages back and taking them again) of tens of kilobytes. The kept buffer grows to the largest body
// its thread has read, up to 1 MiB; larger bodies get a buffer of their own, freed with the call.
class BodyBuffer {
 public:
  explicit BodyBuffer(std::size_t size) : size_(size) {
    if (size > kKeptSize) {
      own_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      data_ = own_.get();
      return;
    }
    thread_local std::unique_ptr<std::uint8_t[]> kept;
    thread_local std::size_t kept_size = 0;
    if (size > kept_size) {
      kept = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      kept_size = size;
    }
    data_ = kept.get();
  }
  std::span<std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  static constexpr std::size_t kKeptSize = std::size_t{1} << 20;
  std::unique_ptr<std::uint8_t[]> own_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_;
};

chunk_data::ChunkRead failed(ChunkCoord requested, std::string problem) {
  chunk_data::ChunkRead read;
  read.data.coord = requested;
  read.problem = std::move(problem);
  return read;
}

}  // namespace

std::uint32_t placement_variation(ChunkCoord header, std::uint16_t x, std::uint16_t z) {
  const std::uint32_t seed =
      (static_cast<std::uint32_t>(header.i) * 0x27D4EB2Du) ^ (static_cast<std::uint32_t>(header.j) * 0x165667B1u);
  return internal::mix_first((static_cast<std::uint32_t>(x) * 0x9E3779B1u) ^ seed ^
                             (static_cast<std::uint32_t>(z) * 0x85EBCA77u));
}

chunk_data::ChunkRead read_chunk_file(std::span<const std::uint8_t> file, ChunkCoord requested) {
  if (file.empty()) {
    chunk_data::ChunkRead read;
    read.data.coord = requested;
    return read;
  }
  if (file.size() < kHeaderSize) return failed(requested, fmt::format("{} bytes: shorter than a header", file.size()));
  if (!std::equal(kMagic.begin(), kMagic.end(), file.begin())) return failed(requested, "not a chunk file (no OVCH)");
  const auto version = load_le<std::uint16_t>(file.data() + 4);
  if (version != 1 && version != 2) {
    return failed(requested, fmt::format("chunk file version {}; this engine reads 1 to 2", version));
  }
  const ChunkCoord header{load_le<std::int32_t>(file.data() + 8), load_le<std::int32_t>(file.data() + 12)};
  const auto body_size = load_le<std::uint32_t>(file.data() + 16);
  if (body_size > kMaxBodySize) return failed(requested, fmt::format("body of {} bytes: too large", body_size));

  const std::span<const std::uint8_t> stream = file.subspan(kHeaderSize);
  std::optional<BodyBuffer> buffer;
  std::vector<std::uint8_t> grown;
  std::span<const std::uint8_t> body;
  if (body_size <= ov_platform::inflate::most_output(stream.size())) {
    // The stream can give the declared size: inflate straight into a buffer of that size.
    buffer.emplace(body_size);
    auto produced = ov_platform::inflate::inflate_raw_into(stream, buffer->bytes());
    if (!produced) return failed(requested, fmt::format("inflating: {}", produced.error()));
    body = buffer->bytes().first(static_cast<std::size_t>(*produced));
  } else {
    // A header that declares more than the stream could give: the output grows only as far as it goes.
    auto inflated = ov_platform::inflate::inflate_raw(stream, body_size);
    if (!inflated) return failed(requested, fmt::format("inflating: {}", inflated.error()));
    grown = std::move(*inflated);
    body = grown;
  }
  if (body.size() != body_size) {
    return failed(requested, fmt::format("body is {} bytes, the header says {}", body.size(), body_size));
  }

  chunk_data::ChunkRead read;
  read.data.coord = requested;
  if (auto status = read_body(body, version, header, read.data); !status) {
    return failed(requested, std::move(status.error()));
  }
  if (header != requested) read.problem = fmt::format("its file says it is {}", header);
  return read;
}

}  // namespace ov_world::chunk_file
