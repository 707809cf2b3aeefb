// This file defines the PNG decoder of the renderer and the user interface: every picture, whatever its
// colour type and bit depth, comes out as 8-bit RGBA rows from top to bottom.
//
// Decoding is a small resumable job: `PngDecode::begin` reads the header and prepares the output,
// `PngDecode::step` decodes rows in batches of about 16,384 pixels and asks its pause test after each batch
// whether to stop for now. `decode_png` runs one to the end. libpng does the PNG work (chunks, inflating,
// unfiltering, Adam7); no gamma, chromaticity or colour profile is applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ov_assets::image {

// The most pixels a picture may have (16,384 × 16,384): 1 GiB of RGBA.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{16384} * 16384;

// An owned, zero-filled byte array. Large ones come straight from the system as untouched zero pages, so
// an output is not written twice (once with zeros, once with pixels) and a picture that fails early costs
// no page faults.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  explicit ZeroedBytes(std::size_t size);

  std::span<std::uint8_t> bytes() { return {data_.get(), size_}; }
  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
};

// The output colour type of the decoder, after expansion and 16-bit stripping: always 8 bits per sample.
enum class OutKind : std::uint8_t { Grey, GreyAlpha, Rgb, Rgba };

// Samples per pixel of an output colour type: 1, 2, 3 or 4.
std::uint32_t samples_of(OutKind kind);

// A decoded picture: rows top to bottom, pixels R, G, B, A, no padding.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ZeroedBytes pixels;  // 4 × width × height
};

// The pause test that never says yes.
bool never_pause();

namespace internal {
struct PngState;
struct PngStateDelete {
  void operator()(PngState* state) const;
};
}  // namespace internal

// One decode in progress. It owns its input bytes; it may move between threads between steps.
class PngDecode {
 public:
  // Reads the header and prepares the output; an interlaced picture is decoded whole here.
  static std::expected<PngDecode, std::string> begin(std::vector<std::uint8_t> bytes);

  // Decodes rows in batches until done (true) or until `pause` says yes after a batch (false; call again to
  // go on). After an error the job is dropped.
  std::expected<bool, std::string> step(const std::function<bool()>& pause);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint64_t rows_done() const { return rows_done_; }
  OutKind out_kind() const { return out_kind_; }
  // The output so far; rows past `rows_done` are still zero (transparent black).
  std::span<const std::uint8_t> pixels() const { return pixels_.bytes(); }
  ZeroedBytes take_pixels() && { return std::move(pixels_); }

 private:
  PngDecode() = default;

  std::unique_ptr<internal::PngState, internal::PngStateDelete> decoder_;  // owns the input bytes
  ZeroedBytes pixels_;
  std::vector<std::uint8_t> row_;  // one decoded row, reused
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint64_t rows_done_ = 0;
  OutKind out_kind_ = OutKind::Rgba;
};

// Writes one decoded row of `kind` as RGBA: the pixels written are the fewer of those the row holds and a
// quarter of the destination's length.
void expand_row(OutKind kind, std::span<const std::uint8_t> row, std::span<std::uint8_t> rgba);

// Decodes a whole PNG file (copied into the decode's own buffer).
std::expected<DecodedImage, std::string> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace ov_assets::image
