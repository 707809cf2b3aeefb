/*
 * Builds PNG files in memory from the fields of PngWriter. bytes() writes the signature, then the
 * header, optional palette and transparency, the image data and the end chunk, each wrapped by
 * png_chunk(). The image data comes from raw_scanlines(), which lays samples out in rows, and is
 * then compressed, cut if asked and split. Sizes, depth and colour type are written as set,
 * without being checked against each other or the samples.
 */
#include "ov_assets/sample/png_writer.hpp"

#include "ov_base/fatal.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace ov_assets::sample {

namespace {

void put_u32_be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Start pixel and step of one sub-picture, in x and y.
struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
// In pass order; together the seven passes visit each pixel exactly once.
constexpr std::array<Pass, 7> kAdam7 = {
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

}  // namespace

std::vector<std::uint8_t> png_chunk(std::string_view type, std::span<const std::uint8_t> data) {
  // Sized first: GCC 12 at -O3 misreads the growth of a vector filled by push_back and then insert.
  std::vector<std::uint8_t> out(8);
  out.reserve(12 + data.size());
  // The length counts the data alone, not the type or the checksum, which with the length field
  // make up the other 12 bytes. `type` must have at least four characters.
  for (int i = 0; i < 4; ++i) {
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(data.size() >> (8 * (3 - i)));
    out[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(type[static_cast<std::size_t>(i)]);
  }
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  put_u32_be(out, static_cast<std::uint32_t>(crc));
  return out;
}

std::uint32_t PngWriter::channels() const {
  switch (colour_type) {
    case kGrey:
    case kPalette:
      return 1;
    case kGreyAlpha:
      return 2;
    case kRgb:
      return 3;
    // Catches kRgba and also any number that is no known colour type.
    default:
      return 4;
  }
}

std::vector<std::uint8_t> PngWriter::raw_scanlines() const {
  std::vector<std::uint8_t> out;
  if (samples.empty()) return out;
  const std::uint32_t c = channels();
  const auto sample = [&](std::uint32_t x, std::uint32_t y, std::uint32_t k) {
    // Widening y first keeps the product from wrapping at 32 bits. If there are samples but too
    // few, at() throws std::out_of_range.
    return samples.at((std::size_t{y} * width + x) * c + k);
  };
  // Appends the rows of the sub-picture of pixels (x0 + i·dx, y0 + j·dy).
  const auto write_rows = [&](const Pass& p) {
    // A pass without pixels writes nothing, not even a filter byte: a picture 4 pixels wide has no
    // second pass, which starts at x = 4.
    if (p.x0 >= width || p.y0 >= height) return;
    for (std::uint32_t y = p.y0; y < height; y += p.dy) {
      out.push_back(0);  // filter: none
      std::uint32_t bits = 0;
      std::uint32_t filled = 0;
      for (std::uint32_t x = p.x0; x < width; x += p.dx) {
        for (std::uint32_t k = 0; k < c; ++k) {
          const std::uint16_t v = sample(x, y, k);
          if (bit_depth == 16) {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
          } else if (bit_depth == 8) {
            out.push_back(static_cast<std::uint8_t>(v));
          } else {
            // Only the low bit_depth bits of a sample are kept. At depth 2 the samples 1, 2, 3, 0
            // give 01 10 11 00, the byte 0x6C. Depths 1, 2 and 4 divide 8, so `filled` lands on 8
            // exactly.
            bits = (bits << bit_depth) | (v & ((1u << bit_depth) - 1));
            filled += bit_depth;
            if (filled == 8) {
              out.push_back(static_cast<std::uint8_t>(bits));
              bits = filled = 0;
            }
          }
        }
      }
      // Moves a part-filled last byte to the high end: 1-bit samples 1, 0, 1 give 5 << 5 = 0xA0.
      if (filled != 0) out.push_back(static_cast<std::uint8_t>(bits << (8 - filled)));
    }
  };
  if (adam7) {
    for (const Pass& p : kAdam7) write_rows(p);
  } else {
    write_rows({0, 0, 1, 1});
  }
  return out;
}

std::vector<std::uint8_t> PngWriter::bytes() const {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto add = [&](std::string_view type, std::span<const std::uint8_t> data) {
    auto chunk = png_chunk(type, data);
    // Flips the last checksum byte of every chunk of this type, so with several IDAT pieces each
    // one is broken.
    if (break_crc_of == type) chunk.back() ^= 0xFF;
    out.insert(out.end(), chunk.begin(), chunk.end());
  };
  std::vector<std::uint8_t> ihdr;
  put_u32_be(ihdr, width);
  put_u32_be(ihdr, height);
  ihdr.insert(ihdr.end(), {bit_depth, colour_type, 0, 0, static_cast<std::uint8_t>(adam7 ? 1 : 0)});
  add("IHDR", ihdr);
  // The format wants PLTE before tRNS, and both before the first IDAT.
  if (!palette.empty()) {
    std::vector<std::uint8_t> plte;
    for (const auto& entry : palette) plte.insert(plte.end(), entry.begin(), entry.end());
    add("PLTE", plte);
  }
  if (transparency) add("tRNS", *transparency);

  const std::vector<std::uint8_t> raw = raw_scanlines();
  // Starts as the worst-case size; compress2 replaces it with the real one, to which the buffer is
  // then shrunk.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    ov_base::fatal("PngWriter: compress2 failed");
  }
  packed.resize(packed_size);
  if (cut_idat_to && *cut_idat_to < packed.size()) packed.resize(*cut_idat_to);
  const std::size_t pieces = std::max<std::size_t>(idat_pieces, 1);
  // Rounded up, so the last piece may be shorter and there can be fewer pieces than asked: 10
  // bytes over 4 give 3, 3, 3, 1, but 5 over 4 give 2, 2, 1.
  const std::size_t piece = (packed.size() + pieces - 1) / pieces;
  // The `at == 0` test lets data cut to nothing still produce one empty IDAT.
  for (std::size_t at = 0; at < packed.size() || at == 0; at += std::max<std::size_t>(piece, 1)) {
    const std::size_t n = std::min(piece, packed.size() - at);
    add("IDAT", std::span<const std::uint8_t>(packed).subspan(at, n));
    if (packed.empty()) break;
  }
  add("IEND", {});
  return out;
}

}  // namespace ov_assets::sample
