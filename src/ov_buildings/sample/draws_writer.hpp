// This file defines the writer of the compact kit-draws coding that chunk files carry, for tests, fuzz
// seeds and the chunk-file fixtures of other libraries. The game itself only reads that coding
// (`ov_buildings::draws::read_draws`).
//
// `CompactBytes` appends single primitives, so that tests can also build malformed bodies byte by byte;
// `write_draws` codes a whole list. Values that the coding quantises (factors, levels, texture pairs) are
// rounded half away from zero to their steps and saturated to their ranges.
#pragma once

#include "ov_buildings/draws.hpp"

#include <cstdint>
#include <vector>

namespace ov_buildings::sample {

// A growable body of the compact coding, written primitive by primitive.
class CompactBytes {
 public:
  CompactBytes& varint(std::uint64_t value);
  CompactBytes& u8(std::uint8_t value);
  CompactBytes& u16(std::uint16_t value);
  CompactBytes& i16(std::int16_t value);
  CompactBytes& f32(float value);
  CompactBytes& f64(double value);
  CompactBytes& factor(float value);  // unsigned 16 bits in steps of 1/8192
  CompactBytes& level(float value);   // signed 16 bits in steps of 1/1000
  CompactBytes& point(const draws::Point& p);
  CompactBytes& matrix(const draws::Matrix& m);
  // Appends raw bytes as they are.
  CompactBytes& raw(const std::vector<std::uint8_t>& bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Appends one draw (kind byte, common fields, shape) in the compact coding.
void write_draw(CompactBytes& out, const draws::KitDraw& draw);

// Codes a whole kit draw list as one compact kit-draws body.
std::vector<std::uint8_t> write_draws(const draws::KitDraws& list);

}  // namespace ov_buildings::sample
