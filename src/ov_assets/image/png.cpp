#include "ov_assets/image/png.hpp"

#include "ov_base/fatal.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <utility>

namespace ov_assets::image {

namespace internal {

// Everything libpng touches, in one plain struct on the heap: its address stays put when the decode moves,
// and the error path (a longjmp out of libpng) has no C++ object to skip.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<std::uint8_t> input;  // owned; only `read_bytes` reads it, through `data` and `at`
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  char message[256] = {};  // the last libpng error text
  // Filled by the header step.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colour_type = 0;
  bool interlaced = false;
  std::size_t row_bytes = 0;
};

void PngStateDelete::operator()(PngState* state) const {
  if (state->png != nullptr) png_destroy_read_struct(&state->png, state->info ? &state->info : nullptr, nullptr);
  delete state;
}

}  // namespace internal

namespace {

using internal::PngState;

// Limits that refuse bombs before anything large is allocated: each side alone may reach the pixel limit
// (the product is checked after the header), an ancillary chunk may take 8 MiB, and a file may carry at
// most 256 ancillary chunks that libpng keeps.
constexpr png_uint_32 kMaxSide = 268'435'456;
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxCachedChunks = 256;

extern "C" void on_png_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::strncpy(state->message, message, sizeof state->message - 1);
  png_longjmp(png, 1);
}

extern "C" void on_png_warning(png_structp, png_const_charp) {}  // warnings change nothing decoded

extern "C" void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  if (length > state->size - state->at) png_error(png, "the data ends early");
  std::memcpy(out, state->data + state->at, length);
  state->at += length;
}

enum class PngCall { ReadHeader, ReadRow, ReadFrame };

// Every libpng call that can fail goes through here. libpng reports errors by longjmp to the setjmp below,
// so this function is plain C in all but name: no object with a destructor is alive across the setjmp, and
// only `state` (never changed in here) is used after it. Returns false with `state->message` on an error.
bool call_png(PngState* state, PngCall call, png_bytep row, png_bytepp rows) {
  if (setjmp(png_jmpbuf(state->png))) return false;
  png_structp png = state->png;
  png_infop info = state->info;
  switch (call) {
    case PngCall::ReadHeader: {
      png_set_read_fn(png, state, read_bytes);
      png_set_user_limits(png, kMaxSide, kMaxSide);
      png_set_chunk_malloc_max(png, kMaxChunkBytes);
      png_set_chunk_cache_max(png, kMaxCachedChunks);
      png_read_info(png, info);
      png_set_expand(png);  // palette to RGB(A) with tRNS alpha, low-depth grey to 8 bits, tRNS to alpha
      png_set_strip_16(png);
      state->interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
      if (state->interlaced) png_set_interlace_handling(png);
      png_read_update_info(png, info);
      state->width = png_get_image_width(png, info);
      state->height = png_get_image_height(png, info);
      state->colour_type = png_get_color_type(png, info);
      state->row_bytes = png_get_rowbytes(png, info);
      return true;
    }
    case PngCall::ReadRow: png_read_row(png, row, nullptr); return true;
    case PngCall::ReadFrame: png_read_image(png, rows); return true;
  }
  return false;
}

std::string png_error_text(const PngState& state) { return std::string("PNG: ") + state.message; }

}  // namespace

ZeroedBytes::ZeroedBytes(std::size_t size) : size_(size) {
  if (size == 0) return;
  data_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
  if (!data_) ov_base::fatal("out of memory: {} bytes of pixels", size);
}

std::uint32_t samples_of(OutKind kind) {
  switch (kind) {
    case OutKind::Grey: return 1;
    case OutKind::GreyAlpha: return 2;
    case OutKind::Rgb: return 3;
    case OutKind::Rgba: return 4;
  }
  ov_base::fatal("unknown output colour type {}", static_cast<int>(kind));
}

bool never_pause() { return false; }

void expand_row(OutKind kind, std::span<const std::uint8_t> row, std::span<std::uint8_t> rgba) {
  const std::size_t samples = samples_of(kind);
  const std::size_t pixels = std::min(row.size() / samples, rgba.size() / 4);
  const std::uint8_t* in = row.data();
  std::uint8_t* out = rgba.data();
  switch (kind) {
    case OutKind::Grey:
      for (std::size_t i = 0; i < pixels; ++i, in += 1, out += 4) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
      }
      return;
    case OutKind::GreyAlpha:
      for (std::size_t i = 0; i < pixels; ++i, in += 2, out += 4) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = in[1];
      }
      return;
    case OutKind::Rgb:
      for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
      }
      return;
    case OutKind::Rgba: std::memcpy(out, in, pixels * 4); return;
  }
  ov_base::fatal("unknown output colour type {}", static_cast<int>(kind));
}

std::expected<PngDecode, std::string> PngDecode::begin(std::vector<std::uint8_t> bytes) {
  PngDecode job;
  job.decoder_.reset(new PngState);
  PngState& state = *job.decoder_;
  state.input = std::move(bytes);
  state.data = state.input.data();
  state.size = state.input.size();
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
  if (state.png == nullptr) return std::unexpected(std::string("PNG: cannot start the decoder"));
  state.info = png_create_info_struct(state.png);
  if (state.info == nullptr) return std::unexpected(std::string("PNG: cannot start the decoder"));
  if (!call_png(&state, PngCall::ReadHeader, nullptr, nullptr)) return std::unexpected(png_error_text(state));

  switch (state.colour_type) {
    case PNG_COLOR_TYPE_GRAY: job.out_kind_ = OutKind::Grey; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: job.out_kind_ = OutKind::GreyAlpha; break;
    case PNG_COLOR_TYPE_RGB: job.out_kind_ = OutKind::Rgb; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: job.out_kind_ = OutKind::Rgba; break;
    case PNG_COLOR_TYPE_PALETTE: return std::unexpected(std::string("PNG: palette not expanded"));
    default: return std::unexpected(std::string("PNG: unexpected colour type"));
  }
  job.width_ = state.width;
  job.height_ = state.height;
  const std::uint64_t pixels = std::uint64_t{job.width_} * job.height_;
  if (pixels > kMaxPixels) return std::unexpected(std::string("PNG: too large"));
  job.pixels_ = ZeroedBytes(static_cast<std::size_t>(4 * pixels));
  const std::uint64_t row_size = std::uint64_t{job.width_} * samples_of(job.out_kind_);

  if (state.interlaced) {
    std::uint64_t frame_size = 0;
    if (__builtin_mul_overflow(std::uint64_t{state.row_bytes}, std::uint64_t{job.height_}, &frame_size)) {
      return std::unexpected(std::string("PNG: too large"));
    }
    ZeroedBytes frame(static_cast<std::size_t>(frame_size));
    std::vector<png_bytep> rows(job.height_);
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = frame.bytes().data() + r * state.row_bytes;
    if (!call_png(&state, PngCall::ReadFrame, nullptr, rows.data())) return std::unexpected(png_error_text(state));
    const std::uint64_t decoded = std::min<std::uint64_t>(frame_size, frame.size());
    if (decoded != row_size * job.height_) return std::unexpected(std::string("PNG: unexpected size"));
    expand_row(job.out_kind_, frame.bytes(), job.pixels_.bytes());
    job.rows_done_ = job.height_;
    return job;
  }
  if (state.row_bytes != row_size) return std::unexpected(std::string("PNG: unexpected row size"));
  job.row_.resize(static_cast<std::size_t>(row_size));
  job.rows_done_ = 0;
  return job;
}

std::expected<bool, std::string> PngDecode::step(const std::function<bool()>& pause) {
  const std::uint64_t batch = std::max<std::uint64_t>(16384 / std::max<std::uint32_t>(width_, 1), 1);
  PngState& state = *decoder_;
  while (rows_done_ < height_) {
    const std::uint64_t batch_end = std::min<std::uint64_t>(height_, rows_done_ + batch);
    for (; rows_done_ < batch_end; ++rows_done_) {
      if (!call_png(&state, PngCall::ReadRow, row_.data(), nullptr)) return std::unexpected(png_error_text(state));
      expand_row(out_kind_, row_, pixels_.bytes().subspan(static_cast<std::size_t>(std::uint64_t{4} * width_ * rows_done_)));
    }
    if (rows_done_ < height_ && pause()) return false;
  }
  return true;
}

std::expected<DecodedImage, std::string> decode_png(std::span<const std::uint8_t> bytes) {
  auto job = PngDecode::begin({bytes.begin(), bytes.end()});
  if (!job) return std::unexpected(std::move(job).error());
  for (;;) {
    const auto done = job->step(never_pause);
    if (!done) return std::unexpected(done.error());
    if (*done) break;
  }
  DecodedImage image;
  image.width = job->width();
  image.height = job->height();
  image.pixels = std::move(*job).take_pixels();
  return image;
}

}  // namespace ov_assets::image
