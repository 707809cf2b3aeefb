/*
 * Reads the regions text into a `RegionMap` and answers what the regions are like at a world
 * point. `blend_at` takes the distance-weighted codes from `weights_at`, or the single code from
 * `code_at` when nothing weighs, and looks up the look and air of each code's name. Both are mixed
 * by the same shares, then the altitude and snow overlays are laid over the air alone. The cells
 * are indexed unchecked, which relies on the `side` × `side` grid that `parse` builds.
 */
#include "ov_world/regions.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/try.hpp"
#include "ov_base/utf8.hpp"
#include "ov_world/text_lines.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_world::regions {

namespace {

// Beyond this radius in cells the weights would walk more than 129² cells a point: only a cell size of 0,
// negative or far below the 1.5 m that a 96 m radius allows gets there, and it takes no cells instead.
constexpr double kMostRadiusCells = 64.0;
// Grid coordinates from here on are whole numbers in f64 and lie beyond any real world; they take no cells.
constexpr double kFarthestCells = 4503599627370496.0;  // 2^52

// The snow overlay's air targets: the "snow" row of the air table.
constexpr float kSnowA[4] = {0.0f, 0.7f, 0.0f, 0.75f};
// The tint comes from the same row, so these values and `kSnowA` must change together with the
// table.
constexpr float kSnowTintAmount = 0.3f;
constexpr float kSnowTint[3] = {0.7913f, 0.8550f, 0.9734f};
// The altitude overlay's air targets.
constexpr float kHighA[4] = {0.0f, 0.65f, 0.0f, 0.6f};

// The next character of a text and its length in bytes; a byte that starts no valid sequence reads as
// U+FFFD, one byte long.
ov_base::DecodedChar next_char(std::string_view text) {
  if (const auto decoded = ov_base::decode_utf8_char(text)) return *decoded;
  return {U'\uFFFD', 1};
}

// The words as a debug list: ["OVREGIONS", "2"].
std::string word_list(const std::vector<std::string_view>& words) {
  std::string out = "[";
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k > 0) out += ", ";
    out += ov_base::debug_quoted(words[k]);
  }
  out += ']';
  return out;
}

// A base-36 digit's code, either letter case; nothing for any other character.
std::optional<std::uint8_t> cell_code(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<std::uint8_t>(c - U'0');
  if (c >= U'a' && c <= U'z') return static_cast<std::uint8_t>(c - U'a' + 10);
  if (c >= U'A' && c <= U'Z') return static_cast<std::uint8_t>(c - U'A' + 10);
  return std::nullopt;
}

ov_base::Status read_row(std::string_view row, std::size_t side, std::vector<std::uint8_t>& cells) {
  // The length is counted in bytes. Accepted digits are one byte each, so a row that is read to
  // its end adds exactly `side` codes; a two-byte character passes here when `side` is 2 and is
  // then refused as a cell.
  if (row.size() != side) return std::unexpected(fmt::format("a row of {} cells, {} expected", row.size(), side));
  while (!row.empty()) {
    const ov_base::DecodedChar c = next_char(row);
    const std::optional<std::uint8_t> code = cell_code(c.code_point);
    if (!code) {
      std::string shown = "cell '";
      ov_base::append_debug_escaped(shown, c.code_point, U'\'');
      shown += '\'';
      return std::unexpected(std::move(shown));
    }
    cells.push_back(*code);
    row.remove_prefix(c.length);
  }
  return {};
}

std::expected<double, std::string> header_number(std::string_view word) {
  if (const auto value = ov_base::parse_f64(word)) return *value;
  return std::unexpected(fmt::format("{}: invalid float literal", word));
}

// The weighted look blend over looks borrowed from the tables; `blend_looks` over copies is the same sum.
template <class Entry>
RegionLook blend_borrowed(std::span<const Entry> entries, const RegionLook& (*look)(const Entry&)) {
  if (entries.empty()) return default_look();
  float total = 0.0f;
  for (const Entry& e : entries) {
    if (e.weight > 0.0f) total += e.weight;
  }
  if (!(total > 0.0f)) return look(entries.front());
  RegionLook out;
  for (const Entry& e : entries) {
    // Negative and NaN weights are left out here just as in the total, so the shares sum to 1:
    // weights 3, 1 and -5 give a total of 4 and shares 0.75 and 0.25.
    if (!(e.weight > 0.0f)) continue;
    const float share = e.weight / total;
    const RegionLook& l = look(e);
    for (std::size_t k = 0; k < RegionLook::kValues; ++k) out.values[k] += l.values[k] * share;
  }
  return out;
}

struct BorrowedLook {
  const RegionLook* look;
  float weight;
};

const RegionLook& borrowed(const BorrowedLook& e) { return *e.look; }
const RegionLook& owned(const LookWeight& e) { return e.look; }

// Eases 0..1 with a level start and end: 0.25 gives 0.0625 * 2.5 = 0.15625. It does not clamp, so
// callers pass a `t` already within 0..1.
float smoothstep_f(float t) { return t * t * (3.0f - 2.0f * t); }

// The air values mixed over the entries: a0..b3 linearly, the tint by amount.
RegionAir mix_air(std::span<const RegionAir> airs, std::span<const float> weights) {
  // The fields are zeroed explicitly, because a default `RegionAir` has nonzero a1, a3, b2 and b3,
  // which would be added to the sum.
  RegionAir out{0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
  for (std::size_t k = 0; k < airs.size(); ++k) {
    const RegionAir& a = airs[k];
    const float w = weights[k];
    out.a0 += w * a.a0;
    out.a1 += w * a.a1;
    out.a2 += w * a.a2;
    out.a3 += w * a.a3;
    out.b0 += w * a.b0;
    out.b1 += w * a.b1;
    out.b2 += w * a.b2;
    out.b3 += w * a.b3;
    out.tint_amount += w * a.tint_amount;
    // The colour is weighted by its amount too and divided by the summed amount below, so a region
    // without tint does not darken it: half of tint 0.3 and half of none gives amount 0.15 and the
    // tinted region's colour unchanged.
    for (std::size_t c = 0; c < 3; ++c) out.tint_colour[c] += w * a.tint_amount * a.tint_colour[c];
  }
  if (out.tint_amount > 1e-9f) {
    for (float& c : out.tint_colour) c /= out.tint_amount;
  }
  return out;
}

// Moves a0..a3 toward `target` by `share` and fades b0 and b1 with it.
void overlay(RegionAir& air, const float (&target)[4], float share) {
  air.a0 += (target[0] - air.a0) * share;
  air.a1 += (target[1] - air.a1) * share;
  air.a2 += (target[2] - air.a2) * share;
  air.a3 += (target[3] - air.a3) * share;
  air.b0 *= 1.0f - share;
  air.b1 *= 1.0f - share;
}

}  // namespace

// Gives the first problem found, in the order header words, names line, rows, header numbers. The
// words and rows are views into `text`; names and codes are copied out, so the map does not depend
// on the text afterwards.
std::expected<RegionMap, std::string> RegionMap::parse(std::string_view text) {
  TextLines lines(text);
  const std::optional<std::string_view> header_line = lines.next();
  if (!header_line) return std::unexpected("empty");
  const std::vector<std::string_view> header = ov_base::split_whitespace(*header_line);
  if (header.size() != 7 || header[0] != "OVREGIONS" || header[1] != "1") {
    return std::unexpected("not a regions file (version 1): " + word_list(header));
  }
  const std::optional<std::string_view> names_line = lines.next();
  if (!names_line) return std::unexpected("no ids");

  std::vector<std::string_view> rows;
  while (const std::optional<std::string_view> line = lines.next()) {
    if (!line->empty()) rows.push_back(*line);
  }
  RegionMap map;
  // The side is the number of rows, not a header value; each row must then have that many digits,
  // which makes the grid square.
  map.side = rows.size();
  // Each row is checked for its length before it is read, so the codes never outgrow side².
  map.cells.reserve(std::min(map.side * map.side, text.size()));
  for (const std::string_view row : rows) {
    OV_CHECK(read_row(row, map.side, map.cells));
  }

  OV_TRY(const double seed, header_number(header[4]));
  OV_TRY(map.snow_line, header_number(header[6]));
  OV_TRY(map.size, header_number(header[2]));
  OV_TRY(map.cell, header_number(header[3]));
  OV_TRY(map.altitude_scale, header_number(header[5]));
  // The seed is cut toward zero into the signed 32-bit range before its bits are kept as unsigned:
  // -3.9 becomes -3, then 0xFFFFFFFD.
  map.seed = static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(seed));
  for (const std::string_view name : ov_base::split_whitespace(*names_line)) map.names.emplace_back(name);
  map.snow.base = map.snow_line;
  map.snow.seed = map.seed;
  return map;
}

RegionWeights RegionMap::weights_at(double x, double z) const {
  RegionWeights out;
  const double gi = (x + size / 2) / cell;
  const double gm = (z + size / 2) / cell;
  // Subtracting 0.5 puts cell centres on whole numbers: with size 128 and cell 32, x = 0 gives gi
  // = 2 and j_centre = 1.5, midway between the centres of columns 1 and 2.
  const double j_centre = gi - 0.5;
  const double n_centre = gm - 0.5;
  const double radius = ov_base::max_num(1.5 * cell, 96.0) / cell;
  // A cell of 32 m gives 96 / 32 = 3 cells. A negative cell size passes this test with a negative
  // radius; the first row then lies beyond the last, so the loops take nothing.
  if (!std::isfinite(radius) || radius > kMostRadiusCells) return out;
  // NaN coordinates fail these comparisons too, and the limit keeps the casts to `std::int64_t`
  // below in range.
  if (!(std::fabs(j_centre) < kFarthestCells && std::fabs(n_centre) < kFarthestCells)) return out;

  const double radius2 = radius * radius;
  const auto first_row = static_cast<std::int64_t>(std::ceil(n_centre - radius));
  const auto last_row = static_cast<std::int64_t>(std::floor(n_centre + radius));
  const auto first_col = static_cast<std::int64_t>(std::ceil(j_centre - radius));
  const auto last_col = static_cast<std::int64_t>(std::floor(j_centre + radius));
  const std::int64_t edge = static_cast<std::int64_t>(side) - 1;
  for (std::int64_t i = first_row; i <= last_row; ++i) {
    const double di = static_cast<double>(i) - n_centre;
    for (std::int64_t j = first_col; j <= last_col; ++j) {
      const double dj = static_cast<double>(j) - j_centre;
      const double d2 = dj * dj + di * di;
      if (!(d2 < radius2)) continue;
      std::uint8_t code = 0;
      if (side > 0) {
        const auto row = static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, edge));
        const auto col = static_cast<std::size_t>(std::clamp<std::int64_t>(j, 0, edge));
        code = cells[row * side + col];
      }
      const double fall = 1.0 - d2 / radius2;
      const double w = fall * fall;
      out.weights[code % kCodes] += w;
      out.sum += w;
    }
  }
  return out;
}

std::uint8_t RegionMap::code_at(double x, double z) const {
  if (side == 0) return 0;
  const auto edge = static_cast<std::int64_t>(side) - 1;
  const auto along = [&](double v) {
    // The cast has to saturate, because this also runs for points and cell sizes that `weights_at`
    // turns down, where the quotient can be infinite or NaN.
    const auto k = ov_base::saturating_cast<std::int64_t>(std::floor((v + size / 2) / cell));
    return static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, edge));
  };
  return cells[along(z) * side + along(x)];
}

std::string_view RegionMap::name_of(std::size_t code) const {
  return code < names.size() ? std::string_view(names[code]) : std::string_view();
}

RegionBlend RegionMap::blend_at(double x, double y, double z) const {
  std::array<BorrowedLook, kCodes> looks{};
  std::array<RegionAir, kCodes> airs{};
  std::array<float, kCodes> shares{};
  std::size_t count = 0;
  const RegionWeights w = weights_at(x, z);
  const auto add = [&](std::size_t code, float share) {
    const std::string_view name = name_of(code);
    looks[count] = {&region_look_ref(name), share};
    airs[count] = region_air(name);
    shares[count] = share;
    ++count;
  };
  if (w.sum > 0.0) {
    for (std::size_t k = 0; k < kCodes; ++k) {
      if (w.weights[k] > 0.0) add(k, static_cast<float>(w.weights[k] / w.sum));
    }
  } else {
    add(code_at(x, z), 1.0f);
  }

  RegionBlend out;
  out.look = blend_borrowed<BorrowedLook>(std::span(looks.data(), count), borrowed);
  out.air = mix_air(std::span(airs.data(), count), std::span(shares.data(), count));

  const double scale = altitude_scale;
  const double line = snow_line;
  // Rises from half the altitude scale to 0.8 of it: for a scale of 1000, y = 500 gives 0, 650
  // gives 0.5 and 800 gives 1.
  const auto t = static_cast<float>(ov_base::clamp((y - 0.5 * scale) / (0.8 * scale - 0.5 * scale), 0.0, 1.0));
  // Rises from 200 m below the snow line to 50 m above it: for a line at 300, y = 100 gives 0, 225
  // gives 0.5 and 350 gives 1.
  const auto u = static_cast<float>(ov_base::clamp((y - (line - 200.0)) / ((line + 50.0) - (line - 200.0)), 0.0, 1.0));
  const float snow_share = smoothstep_f(u);
  const float high_share = smoothstep_f(t) * (1.0f - snow_share);
  RegionAir& air = out.air;
  if (high_share > 0.0f) overlay(air, kHighA, high_share);
  if (snow_share > 0.0f) {
    overlay(air, kSnowA, snow_share);
    const float amount = (1.0f - snow_share) * air.tint_amount + kSnowTintAmount * snow_share;
    if (amount > 1e-9f) {
      for (std::size_t c = 0; c < 3; ++c) {
        air.tint_colour[c] = ((1.0f - snow_share) * air.tint_amount * air.tint_colour[c] +
                              kSnowTintAmount * snow_share * kSnowTint[c]) /
                             amount;
      }
    }
    // Stored last, because the colour mix above needs the tint amount from before the snow.
    air.tint_amount = amount;
  }
  return out;
}

RegionLook blend_looks(std::span<const LookWeight> entries) { return blend_borrowed<LookWeight>(entries, owned); }

}  // namespace ov_world::regions
