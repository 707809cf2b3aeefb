/*
 * Turns in-memory descriptions of the world's layer files into the exact text or bytes a reader
 * would load. The text writers build a string line by line; the binary ones append fields in file
 * order through put and put_magic, so the order of the calls is the file layout. Where a body is
 * compressed, it is built in its own buffer first and deflated whole, while the header in front
 * stays plain. Sizes, counts and list lengths are not compared with each other, which lets a
 * caller build mismatched files.
 */
#include "ov_world/sample/layer_writers.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_platform/sample/deflate.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <bit>
#include <type_traits>

namespace ov_world::sample {

namespace {

// Little-endian appends, byte by byte from the value's bits.
template <class T>
void put(std::vector<std::uint8_t>& out, T value) {
  using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>;
  // The cast needs equal sizes, so T must be two or four bytes wide; single bytes are appended
  // directly instead. An int16 of −2 becomes 0xFFFE and is written as FE FF.
  const auto bits = std::bit_cast<Bits>(value);
  for (std::size_t k = 0; k < sizeof(T); ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
}

// The array length of five counts the literal's closing null, so a magic that is not four
// characters long fails to compile, and the null is not written.
void put_magic(std::vector<std::uint8_t>& out, const char (&magic)[5]) {
  for (std::size_t k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(magic[k]));
}

}  // namespace

std::string write_regions(const RegionsText& file) {
  // A set header replaces only the first line: the line break, the names and the rows still follow
  // it.
  std::string out = file.header.value_or(
      fmt::format("OVREGIONS 1 {} {} {} {} {}", file.size, file.cell, file.seed, file.altitude_scale, file.snow_line));
  out += '\n';
  // With no names this is still an empty line, so the rows start on the third line either way.
  out += fmt::format("{}\n", fmt::join(file.names, " "));
  for (const std::string& row : file.rows) out += row + '\n';
  return out;
}

// The header takes 20 bytes (4 + 2 + 2 + 4 + 4 + 4), and the heights follow it uncompressed at two
// bytes each.
std::vector<std::uint8_t> write_snow_line(const SnowLineFile& file) {
  std::vector<std::uint8_t> out;
  put_magic(out, "OVSN");
  put(out, file.version);
  put(out, file.cell);
  put(out, file.origin_x);
  put(out, file.origin_z);
  put(out, file.side);
  for (const std::int16_t h : file.heights) put(out, h);
  return out;
}

std::vector<std::uint8_t> write_wood_shade(const WoodShadeFile& file) {
  std::vector<std::uint8_t> body;
  for (const std::uint16_t v : file.values) put(body, v);
  // The padding joins the body before it is deflated, so it comes out again on inflating; an odd
  // number of extra bytes gives an odd body length.
  body.insert(body.end(), file.extra_bytes, 0x55);
  std::vector<std::uint8_t> out;
  put_magic(out, "OVWS");
  put(out, file.version);
  put(out, file.cell);
  put(out, file.origin_x);
  put(out, file.origin_z);
  put(out, file.side);
  const std::vector<std::uint8_t> stream = ov_platform::sample::deflate_raw(body);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

std::string write_cave_glows(const std::vector<regions::CaveGlow>& glows) {
  std::string out;
  for (const regions::CaveGlow& g : glows) {
    out += fmt::format("{} {} {} {}\n", ov_base::format_f32(g.x), ov_base::format_f32(g.y), ov_base::format_f32(g.z),
                       ov_base::format_f32(g.strength));
  }
  return out;
}

std::string write_falls(const std::vector<Fall>& falls) {
  std::string out;
  for (const Fall& f : falls) {
    out += fmt::format("{} {} {} {} {} {} {}\n", ov_base::format_f64(f.x), ov_base::format_f64(f.z),
                       ov_base::format_f64(f.direction_x), ov_base::format_f64(f.direction_z),
                       ov_base::format_f64(f.top), ov_base::format_f64(f.bottom), ov_base::format_f64(f.width));
  }
  return out;
}

std::vector<std::uint8_t> write_paving(const PavingFile& file) {
  std::vector<std::uint8_t> body;
  // The count leads the deflated body, not the plain header. Two cells give 4 + 2 × 11 = 26 bytes
  // before any padding, whatever count is claimed.
  put(body, file.count.value_or(static_cast<std::uint32_t>(file.cells.size())));
  for (const PavingRecord& cell : file.cells) {
    put(body, cell.x);
    put(body, cell.z);
    body.insert(body.end(), {cell.wear, cell.moss, cell.stone});
  }
  body.insert(body.end(), file.extra_bytes, 0x55);
  std::vector<std::uint8_t> out{'O', 'V', 'P', 'A', 'V', 'E', '1', '\n'};
  const std::vector<std::uint8_t> packed = ov_platform::sample::deflate_raw(body);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

std::string write_tile_index(const std::vector<far_rock::TileIndex>& tiles) {
  std::string out;
  for (const far_rock::TileIndex& t : tiles) out += fmt::format("{} {}\n", t.i, t.j);
  return out;
}

std::string write_sound_places(const sound_places::SoundPlaces& places) {
  // The reader's kind words by code.
  constexpr std::array<std::string_view, 7> kWords{"frogs", "owl", "woodpecker", "creak", "water", "bell", "door"};
  const auto f = [](double v) { return ov_base::format_f64(v); };
  std::string out = "# e kind x y z gain; w x z radius surface; a name x z radius; f x y z\n";
  for (const sound_places::SoundEmitter& e : places.emitters) {
    // The range test comes first so that a code past the table never indexes it. The second test
    // keeps kWords in step with the reader: code 2 is written as "woodpecker" only if
    // kind_from_name turns that word back into 2.
    if (e.kind >= kWords.size() || sound_places::kind_from_name(kWords[e.kind]) != e.kind) {
      ov_base::fatal("a sound emitter of kind {} has no word", e.kind);
    }
    out += fmt::format("e {} {} {} {} {}\n", kWords[e.kind], f(e.x), f(e.y), f(e.z), f(e.gain));
  }
  for (const sound_places::StillWater& w : places.waters) {
    out += fmt::format("w {} {} {} {}\n", f(w.x), f(w.z), f(w.radius), f(w.surface));
  }
  for (const sound_places::NamedArea& a : places.areas) {
    // The name is written without quotes, so it has to be one word for the numbers after it to
    // keep their places.
    out += fmt::format("a {} {} {} {}\n", a.name, f(a.x), f(a.z), f(a.radius));
  }
  for (const sound_places::Brazier& b : places.braziers) out += fmt::format("f {} {} {}\n", f(b.x), f(b.y), f(b.z));
  return out;
}

}  // namespace ov_world::sample
