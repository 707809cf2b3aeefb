/*
 * Turns rows of 8-bit samples into a PNG held in memory and, on request, writes it to disk. Each
 * row is filtered five ways, the cheapest result is appended to one buffer with its filter number
 * in front, and zlib packs that buffer as a whole into a single IDAT chunk. An empty vector is the
 * one sign of failure, and the file writer turns it into false before touching the disk.
 */
#include "support/png_file.hpp"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace ov_tools {
namespace {

// Most significant byte first, the order PNG uses for its integers: 0x01020304 goes out as 01 02
// 03 04.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xff));
}

// The length counts `data` alone, while the checksum covers the type and the data; `body` marks
// where the type starts so that the length stays out of it.
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t body = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, static_cast<std::uint32_t>(crc32(0, out.data() + body, static_cast<uInt>(out.size() - body))));
}

// Picks the neighbour nearest to a + b - c. Ties must go to a, then b, then c, because a decoder
// repeats the same choice. With a 10, b 20, c 12 the estimate is 18, the distances are 8, 2 and 6,
// and b wins.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Row `row` filtered with `filter` (0 none, 1 sub, 2 up, 3 average, 4 Paeth) against the row above.
void filter_row(int filter, std::span<const std::uint8_t> row, std::span<const std::uint8_t> above,
                std::uint32_t channels, std::vector<std::uint8_t>& out) {
  out.clear();
  out.push_back(static_cast<std::uint8_t>(filter));
  for (std::size_t i = 0; i < row.size(); ++i) {
    // Stepping back `channels` bytes reaches the same channel of the pixel to the left. Neighbours
    // outside the picture count as 0.
    const int a = i >= channels ? row[i - channels] : 0;
    const int b = above.empty() ? 0 : above[i];
    const int c = i >= channels && !above.empty() ? above[i - channels] : 0;
    int predicted = 0;
    switch (filter) {
      case 0: predicted = 0; break;
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      case 3: predicted = (a + b) / 2; break;
      default: predicted = paeth(a, b, c); break;
    }
    // The difference wraps modulo 256, and a decoder undoes it by adding: 5 predicted as 10 is
    // stored as 251.
    out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
  }
}

// The usual choice: the filter whose bytes, read as signed, sum smallest.
std::uint64_t cost(const std::vector<std::uint8_t>& filtered) {
  std::uint64_t sum = 0;
  // Starts at 1 to leave out the filter number. A stored 251 stands for -5 and costs 5.
  for (std::size_t i = 1; i < filtered.size(); ++i) sum += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
  return sum;
}

}  // namespace

std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                     std::span<const std::uint8_t> pixels) {
  if (width == 0 || height == 0 || (channels != 1 && channels != 3 && channels != 4)) return {};
  const std::size_t stride = std::size_t{width} * channels;
  // `stride` is a size_t, so the product is not cut to 32 bits.
  if (pixels.size() != stride * height) return {};

  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * height);
  std::vector<std::uint8_t> best;
  std::vector<std::uint8_t> candidate;
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto row = pixels.subspan(std::size_t{y} * stride, stride);
    const auto above = y == 0 ? std::span<const std::uint8_t>() : pixels.subspan(std::size_t{y - 1} * stride, stride);
    filter_row(0, row, above, channels, best);
    for (int filter = 1; filter <= 4; ++filter) {
      filter_row(filter, row, above, channels, candidate);
      // Strictly less, so a tie keeps the lower filter number. Swapping lets both buffers be
      // reused from row to row.
      if (cost(candidate) < cost(best)) std::swap(best, candidate);
    }
    raw.insert(raw.end(), best.begin(), best.end());
  }

  // Room for the worst case; compress2 then overwrites `packed_size` with the length really used.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packed_size);

  std::vector<std::uint8_t> header;
  put_u32(header, width);
  put_u32(header, height);
  // 8 bits a sample, grey (0), RGB (2) or RGBA (6), deflate, adaptive filtering, no interlace.
  const std::uint8_t colour_type = channels == 4 ? 6 : (channels == 3 ? 2 : 0);
  for (const std::uint8_t b : std::array<std::uint8_t, 5>{8, colour_type, 0, 0, 0}) {
    header.push_back(b);
  }
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
               std::span<const std::uint8_t> pixels) {
  const std::vector<std::uint8_t> png = encode_png(width, height, channels, pixels);
  if (png.empty()) return false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Flushing here brings a late write error into the result; a failed open shows up in it too.
  return static_cast<bool>(file.flush());
}

}  // namespace ov_tools
