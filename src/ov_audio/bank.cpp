#include "ov_audio/bank.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace ov_audio::bank {
namespace {

// The library's sync state over the whole file, fed once.
class OggSync {
 public:
  OggSync() { ogg_sync_init(&state_); }
  ~OggSync() { ogg_sync_clear(&state_); }
  OggSync(const OggSync&) = delete;
  OggSync& operator=(const OggSync&) = delete;

  // Hands the library its copy of the file; false when it can't hold it.
  bool feed(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::uint64_t>(LONG_MAX)) return false;
    const auto size = static_cast<long>(bytes.size());
    char* buffer = ogg_sync_buffer(&state_, size);
    if (buffer == nullptr) return false;
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    return ogg_sync_wrote(&state_, size) == 0;
  }

  // 1 a page, 0 the end of the file (an unfinished last page is left unread), -1 bytes that are no page.
  int next_page(ogg_page& page) { return ogg_sync_pageout(&state_, &page); }

 private:
  ogg_sync_state state_;
};

// One logical Vorbis stream of the file (a chained file has several, one after another) with the library's
// decoding state for it.
class Link {
 public:
  explicit Link(int serial) : serial_(serial) {
    ogg_stream_init(&stream_, serial);
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
  }
  ~Link() {
    if (block_ready_) vorbis_block_clear(&block_);
    if (dsp_ready_) vorbis_dsp_clear(&dsp_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
    ogg_stream_clear(&stream_);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  int serial() const { return serial_; }
  bool ended() const { return ended_; }
  const vorbis_info& info() const { return info_; }
  const vorbis_comment& comment() const { return comment_; }

  // False when the page does not belong to this stream's sequence (a bad version or serial).
  bool add_page(ogg_page& page) {
    if (ogg_stream_pagein(&stream_, &page) != 0) return false;
    if (ogg_page_eos(&page) != 0) ended_ = true;
    return true;
  }
  // 1 a packet, 0 none buffered, -1 a gap in the packet sequence.
  int next_buffered(ogg_packet& packet) { return ogg_stream_packetout(&stream_, &packet); }

  // Reads one of the three headers; false when the library refuses it.
  bool header(ogg_packet& packet) { return vorbis_synthesis_headerin(&info_, &comment_, &packet) == 0; }
  // Sets up the audio decoder once the three headers are in; false when the setup header can't drive it.
  bool start_audio() {
    if (vorbis_synthesis_init(&dsp_, &info_) != 0) return false;
    dsp_ready_ = true;
    if (vorbis_block_init(&dsp_, &block_) != 0) return false;
    block_ready_ = true;
    return true;
  }
  // Decodes one audio packet into the decoder; false when it can't be decoded.
  bool audio(ogg_packet& packet) {
    return vorbis_synthesis(&block_, &packet) == 0 && vorbis_synthesis_blockin(&dsp_, &block_) == 0;
  }
  // The decoded frames ready (per-channel arrays), 0 when none.
  int ready(float**& pcm) { return vorbis_synthesis_pcmout(&dsp_, &pcm); }
  void consume(int frames) { vorbis_synthesis_read(&dsp_, frames); }

 private:
  int serial_;
  ogg_stream_state stream_;
  vorbis_info info_;
  vorbis_comment comment_;
  vorbis_dsp_state dsp_;
  vorbis_block block_;
  bool dsp_ready_ = false;
  bool block_ready_ = false;
  bool ended_ = false;  // its last page (end-of-stream flag) has been added
};

using Failure = std::unexpected<std::string>;

Failure fail(std::string_view text) { return Failure(std::string(text)); }

// The walk over the file's pages and packets, link after link.
class Reader {
 public:
  // What `next_packet` found.
  enum class Next : std::uint8_t { Packet, End, Broken };

  explicit Reader(OggSync& sync) : sync_(sync) {}

  // Opens the first link on the file's first page; false when the file starts with no page.
  bool open_first() {
    ogg_page page;
    if (sync_.next_page(page) != 1) return false;
    return open(page);
  }
  // True when the walk stopped at the first page of a following link.
  bool chained() const { return next_link_; }
  // Opens the link whose first page stopped the walk.
  bool open_next() {
    next_link_ = false;
    return open(pending_);
  }
  Link& link() { return *link_; }

  // The next packet of the current link; End when the link (or the file) has no more.
  Next next_packet(ogg_packet& packet) {
    for (;;) {
      const int buffered = link_->next_buffered(packet);
      if (buffered == 1) return Next::Packet;
      if (buffered < 0) return Next::Broken;
      const int got = sync_.next_page(pending_);
      if (got == 0) return Next::End;
      if (got < 0) return Next::Broken;
      if (link_->ended()) {
        if (ogg_page_bos(&pending_) != 0) {
          next_link_ = true;
          return Next::End;
        }
        continue;  // a stray page after the link's end
      }
      if (ogg_page_serialno(&pending_) != link_->serial()) continue;  // another stream multiplexed in
      if (!link_->add_page(pending_)) return Next::Broken;
    }
  }

 private:
  bool open(ogg_page& page) {
    link_.reset();
    link_ = std::make_unique<Link>(ogg_page_serialno(&page));
    return link_->add_page(page);
  }

  OggSync& sync_;
  std::unique_ptr<Link> link_;
  ogg_page pending_{};  // points into the sync state's buffer until the next page is read
  bool next_link_ = false;
};

// Reads the current link's three headers and starts its audio decoder; the error text, or none.
std::optional<std::string_view> read_headers(Reader& reader) {
  ogg_packet packet;
  for (int i = 0; i < 3; ++i) {
    if (reader.next_packet(packet) != Reader::Next::Packet) return kBrokenContainer;
    if (!reader.link().header(packet)) return kBadHeader;
  }
  if (!reader.link().start_audio()) return kBadHeader;
  return std::nullopt;
}

bool is_takes_name(std::string_view name) {
  constexpr std::string_view kName = "OV_TAKES";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kName[i]) return false;
  }
  return true;
}

// The value of the first comment named OV_TAKES; a comment without "=" is no name-value pair.
std::optional<std::string> takes_comment(const vorbis_comment& comment) {
  for (int i = 0; i < comment.comments; ++i) {
    if (comment.user_comments[i] == nullptr || comment.comment_lengths[i] < 0) continue;
    const std::string_view text(comment.user_comments[i], static_cast<std::size_t>(comment.comment_lengths[i]));
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    if (is_takes_name(text.substr(0, equals))) return std::string(text.substr(equals + 1));
  }
  return std::nullopt;
}

// Mixes decoded frames down to mono as the 16-bit samples the file reader would give. A following link of a
// chained file may have another channel count: its samples are grouped by the first link's count, carried
// across packets, as one interleaved sequence.
class Downmix {
 public:
  Downmix(std::uint32_t channels, std::uint64_t max_frames, std::vector<float>& out)
      : channels_(channels),
        max_frames_(max_frames),
        scale_(static_cast<float>(channels) * 32768.0f),
        inverse_(std::has_single_bit(channels) ? 1.0f / scale_ : 0.0f),
        out_(out) {}

  // Adds `frames` frames of `link_channels` channels; false when the bank would pass its longest.
  bool add(float** pcm, std::uint32_t link_channels, std::uint32_t frames) {
    if (link_channels == channels_ && held_ == 0) {
      if (out_.size() + std::uint64_t{frames} > max_frames_) return false;
      const std::size_t at = out_.size();
      out_.resize(at + frames);
      float* dest = out_.data() + at;
      if (channels_ == 1) {
        // A power-of-two scale: the product by its inverse is the quotient, bit for bit.
        for (std::uint32_t j = 0; j < frames; ++j) dest[j] = static_cast<float>(to_i16(pcm[0][j])) * inverse_;
      } else if (inverse_ != 0.0f) {
        for (std::uint32_t j = 0; j < frames; ++j) {
          float sum = 0.0f;
          for (std::uint32_t c = 0; c < channels_; ++c) sum += static_cast<float>(to_i16(pcm[c][j]));
          dest[j] = sum * inverse_;
        }
      } else {
        for (std::uint32_t j = 0; j < frames; ++j) {
          float sum = 0.0f;
          for (std::uint32_t c = 0; c < channels_; ++c) sum += static_cast<float>(to_i16(pcm[c][j]));
          dest[j] = sum / scale_;
        }
      }
      return true;
    }
    for (std::uint32_t j = 0; j < frames; ++j) {
      for (std::uint32_t c = 0; c < link_channels; ++c) {
        sum_ += static_cast<float>(to_i16(pcm[c][j]));
        if (++held_ < channels_) continue;
        if (out_.size() >= max_frames_) return false;
        out_.push_back(sum_ / scale_);
        sum_ = 0.0f;
        held_ = 0;
      }
    }
    return true;
  }

 private:
  std::uint32_t channels_;
  std::uint64_t max_frames_;
  float scale_;
  float inverse_;  // 1 / scale_ when that is exact (a power-of-two channel count), else 0
  std::vector<float>& out_;
  float sum_ = 0.0f;       // of the samples of an unfinished group
  std::uint32_t held_ = 0;  // samples in it
};

// The frames the file's last page claims (its granule position), as a hint for reserving the samples: at
// most 64 frames per byte of the file (far more than Vorbis packs at any real bit rate) and `max_frames`.
std::uint64_t frames_hint(std::span<const std::uint8_t> bytes, std::uint64_t max_frames) {
  constexpr std::size_t kHeader = 27;
  if (bytes.size() < kHeader) return 0;
  for (std::size_t at = bytes.size() - kHeader + 1; at-- > 0;) {
    if (bytes[at] != 'O' || bytes[at + 1] != 'g' || bytes[at + 2] != 'g' || bytes[at + 3] != 'S') continue;
    std::uint64_t granule = 0;
    for (int i = 7; i >= 0; --i) granule = granule << 8 | bytes[at + 6 + static_cast<std::size_t>(i)];
    if (granule == ~std::uint64_t{0}) return 0;
    return std::min({granule, std::uint64_t{64} * bytes.size(), max_frames});
  }
  return 0;
}

// One number of a take: an optional "+" and decimal digits, at most 4294967295.
std::expected<std::uint32_t, std::string_view> parse_number(std::string_view text) {
  if (text.empty()) return std::unexpected(kEmptyNumber);
  if (text == "+" || text == "-") return std::unexpected(kBadDigit);
  if (text.front() == '+') text.remove_prefix(1);
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::unexpected(kBadDigit);
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return std::unexpected(kTooLarge);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::int16_t to_i16(float v) {
  // The reader converts with the processor's rounding conversion, which gives INT_MIN for NaN and for values
  // outside the 32-bit range, and then clamps to 16 bits.
  const double scaled = static_cast<double>(v * 32768.0f);
  if (!(scaled > -2147483648.5 && scaled < 2147483647.5)) return -32768;
  // Adding and taking away 1.5 * 2^52 rounds to the nearest integer, ties to even, as the conversion does
  // (a library call to nearbyint costs a fifth of the whole decode).
  constexpr double kRound = 6755399441055744.0;
  const double rounded = (scaled + kRound) - kRound;
  if (rounded > 32767.0) return 32767;
  if (rounded < -32768.0) return -32768;
  return static_cast<std::int16_t>(rounded);
}

void append_frames(std::span<const std::int16_t> interleaved, std::uint32_t channels, std::vector<float>& out) {
  if (channels == 0) return;
  const float scale = static_cast<float>(channels) * 32768.0f;
  for (std::size_t at = 0; at + channels <= interleaved.size(); at += channels) {
    float sum = 0.0f;
    for (std::uint32_t c = 0; c < channels; ++c) sum += static_cast<float>(interleaved[at + c]);
    out.push_back(sum / scale);
  }
}

std::expected<std::vector<Take>, std::string> parse_takes(std::string_view list, std::uint64_t frames) {
  std::vector<Take> takes;
  for (std::size_t from = 0;;) {
    const std::size_t comma = list.find(',', from);
    const std::string_view piece = list.substr(from, comma == std::string_view::npos ? list.npos : comma - from);
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return fail(kNoLength);
    const auto start = parse_number(piece.substr(0, colon));
    if (!start) return fail(start.error());
    const auto len = parse_number(piece.substr(colon + 1));
    if (!len) return fail(len.error());
    if (std::uint64_t{*start} + *len > frames) return fail(kPastEnd);
    takes.push_back({*start, *len});
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return takes;
}

std::expected<SoundBank, std::string> decode_bank(std::span<const std::uint8_t> bytes, std::uint64_t max_frames) {
  OggSync sync;
  if (!sync.feed(bytes)) return fail(kBrokenContainer);
  Reader reader(sync);
  if (!reader.open_first()) return fail(kBrokenContainer);
  if (const auto failed = read_headers(reader)) return fail(*failed);
  std::optional<std::string> list = takes_comment(reader.link().comment());
  if (!list) return fail(kNoTakes);

  SoundBank bank;
  const auto channels = static_cast<std::uint32_t>(reader.link().info().channels);
  bank.rate = static_cast<float>(reader.link().info().rate);
  bank.samples.reserve(frames_hint(bytes, max_frames));
  Downmix mix(channels, max_frames, bank.samples);
  ogg_packet packet;
  for (;;) {
    const Reader::Next next = reader.next_packet(packet);
    if (next == Reader::Next::Broken) return fail(kBrokenContainer);
    if (next == Reader::Next::End) {
      if (!reader.chained()) break;
      if (!reader.open_next()) return fail(kBrokenContainer);
      if (const auto failed = read_headers(reader)) return fail(*failed);
      continue;
    }
    Link& link = reader.link();
    if (!link.audio(packet)) return fail(kBadAudio);
    float** pcm = nullptr;
    for (int frames; (frames = link.ready(pcm)) > 0;) {
      if (!mix.add(pcm, static_cast<std::uint32_t>(link.info().channels), static_cast<std::uint32_t>(frames))) {
        return fail(kTooLong);
      }
      link.consume(frames);
    }
  }
  auto takes = parse_takes(*list, bank.samples.size());
  if (!takes) return std::unexpected(std::move(takes.error()));
  bank.takes = std::move(*takes);
  return bank;
}

BankTable::~BankTable() {
  for (auto& row : rows_) delete row.load(std::memory_order_acquire);
}

const SoundBank* BankTable::get(std::size_t row) const {
  if (row >= kRows) return nullptr;
  return rows_[row].load(std::memory_order_acquire);
}

void BankTable::set(std::size_t row, SoundBank bank) {
  if (row >= kRows) ov_base::fatal("bank row {} is outside 0..21", row);
  if (bank.takes.empty()) ov_base::fatal("a stored bank has no takes");
  for (const Take& take : bank.takes) {
    if (std::uint64_t{take.start} + take.len > bank.samples.size()) ov_base::fatal("a stored bank's take runs past its samples");
  }
  if (rows_[row].load(std::memory_order_acquire) != nullptr) return;
  auto owned = std::make_unique<SoundBank>(std::move(bank));
  const SoundBank* expected = nullptr;
  if (rows_[row].compare_exchange_strong(expected, owned.get(), std::memory_order_release, std::memory_order_acquire)) {
    owned.release();  // owned by the row from now on, freed by the destructor
  }
}

TakeResult add_take(synth::SynthCtx& ctx, std::uint8_t row, std::uint64_t first, std::uint64_t span, float start,
                    float gain, float rate) {
  if (ctx.bank == nullptr) return {};
  const SoundBank* bank = ctx.bank->get(row);
  if (bank == nullptr) return {};
  if (ctx.take_count >= ctx.takes.size()) {
    ++ctx.dropped;
    return {};
  }
  const std::uint64_t count = bank->takes.size();
  first = std::min(first, count - 1);
  span = std::max<std::uint64_t>(1, std::min(count - first, span));
  const float u = ctx.deterministic ? 0.5f : ctx.uniform();
  const std::uint64_t pick = std::min(ov_base::saturating_cast<std::uint64_t>(u * static_cast<float>(span)), span - 1);
  const auto take = static_cast<std::uint16_t>(std::min<std::uint64_t>(first + pick, 0xFFFF));
  ctx.takes[ctx.take_count++] = synth::TakeRequest{start, gain, rate, take, row};
  return TakeResult{true, static_cast<float>(bank->takes[take].len) / (rate * bank->rate)};
}

}  // namespace ov_audio::bank
