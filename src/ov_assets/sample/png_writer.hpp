// This file defines `PngWriter`, which writes PNG files for tests, fuzz seeds and benchmarks: every colour
// type and bit depth, PLTE and tRNS, Adam7 interlacing, and the broken files a decoder must refuse (a bad
// checksum, cut image data, a header claiming a huge picture).
//
// Levels of use:
//   PngWriter w{2, 1, 8, kRgba};                 // width, height, bit depth, colour type
//   w.samples = {255, 0, 0, 255, 0, 0, 255, 128};  // one value per sample, row after row
//   auto file = w.bytes();
//
//   w.adam7 = true;                               // the same picture interlaced
//   w.palette = {{0, 0, 0}, {255, 255, 255}};     // with kPalette, samples are indices
//   w.transparency = {{0, 0, 0, 0}};              // tRNS as written (alpha per entry, or a colour)
//   w.break_crc_of = "IDAT"; w.cut_idat_to = 10;  // broken files
//
// Traps of the format the writer keeps: samples below 8 bits are packed from the high bit down and each row
// starts on a byte; 16-bit samples are big-endian; every row is preceded by its filter byte (0 here), and in
// Adam7 each pass is a small picture of its own with its own rows. With no samples the image data is an
// empty stream: enough for a header test, not for decoding.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_assets::sample {

enum PngColourType : std::uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// One chunk: length, type, data, CRC of type and data.
std::vector<std::uint8_t> png_chunk(std::string_view type, std::span<const std::uint8_t> data);

struct PngWriter {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t bit_depth = 8;
  std::uint8_t colour_type = kRgba;
  std::vector<std::uint16_t> samples;  // width × height × channels values, row after row
  bool adam7 = false;
  std::vector<std::array<std::uint8_t, 3>> palette;       // written as PLTE when not empty
  std::optional<std::vector<std::uint8_t>> transparency;  // tRNS data as written
  std::optional<std::string> break_crc_of;                // chunk type whose CRC is written wrong
  std::optional<std::size_t> cut_idat_to;                 // keep only this many bytes of the compressed data
  std::size_t idat_pieces = 1;                            // split the compressed data over this many IDAT chunks

  PngWriter() = default;
  PngWriter(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t type)
      : width(w), height(h), bit_depth(depth), colour_type(type) {}

  std::uint32_t channels() const;
  // The scanlines as stored before compression: filter byte and packed samples per row, per pass.
  std::vector<std::uint8_t> raw_scanlines() const;
  std::vector<std::uint8_t> bytes() const;
};

}  // namespace ov_assets::sample
