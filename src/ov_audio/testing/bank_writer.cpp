/*
 * Encodes float samples to an Ogg Vorbis file in memory, damages chosen pages of such a file, and
 * decodes one through libvorbisfile. Writing runs in a fixed order: the three header packets, then
 * audio in chunks with finished pages drained after each, then an end mark and a last flush. The
 * damage functions work in place on a span found by walking the page headers, and two of them
 * recompute the page checksum so that the damage gets past the container layer. Reading goes
 * through callbacks over a cursor into the caller's bytes.
 */
#include "ov_audio/testing/bank_writer.hpp"

#include "ov_base/fatal.hpp"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ov_audio::testing {
namespace {

// The page's pointers lead into buffers of the Ogg stream that its next call may reuse, so header
// and body are copied out at once.
void append_page(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

std::vector<float> default_samples(const BankFile& file) {
  std::vector<float> samples;
  samples.reserve(std::size_t{file.rate} * file.channels);
  for (std::uint32_t i = 0; i < file.rate; ++i) {
    const auto v = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * i / file.rate));
    for (std::uint32_t c = 0; c < file.channels; ++c) samples.push_back(v);
  }
  return samples;
}

// The `ogg_page` only borrows pointers into `bytes`, so libogg writes the new checksum straight
// into the vector. The checksum covers header and body, so both sizes of the span must be exact.
void fix_checksum(std::vector<std::uint8_t>& bytes, const PageSpan& span) {
  ogg_page page;
  page.header = bytes.data() + span.offset;
  page.header_len = static_cast<long>(span.header);
  page.body = bytes.data() + span.offset + span.header;
  page.body_len = static_cast<long>(span.body);
  ogg_page_checksum_set(&page);
}

// A read cursor over borrowed bytes, which must outlive it. Reading and seeking both keep `at`
// within 0..size, so the subtraction in `memory_read` can't wrap.
struct Memory {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

// Follows `fread`: it copies what is left when less than asked remains and returns whole items, so
// 0 means the end. With 10 bytes left, a request for 1 x 4096 copies 10 and returns 10.
std::size_t memory_read(void* to, std::size_t size, std::size_t count, void* source) {
  auto& m = *static_cast<Memory*>(source);
  const std::size_t n = std::min(size * count, m.bytes->size() - m.at);
  if (n > 0) std::memcpy(to, m.bytes->data() + m.at, n);
  m.at += n;
  return size == 0 ? 0 : n / size;
}

int memory_seek(void* source, ogg_int64_t offset, int whence) {
  auto& m = *static_cast<Memory*>(source);
  const auto size = static_cast<ogg_int64_t>(m.bytes->size());
  ogg_int64_t to = offset;
  if (whence == SEEK_CUR) to += static_cast<ogg_int64_t>(m.at);
  if (whence == SEEK_END) to += size;
  // The end itself is a valid target, since seeking there and asking for the position is how a
  // reader learns the size. A refused seek leaves the cursor where it was.
  if (to < 0 || to > size) return -1;
  m.at = static_cast<std::size_t>(to);
  return 0;
}

long memory_tell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

}  // namespace

std::vector<std::uint8_t> write_bank(const BankFile& file) {
  // `silent` wins over `samples`, and only a file that isn't silent falls back to the default sine
  // when `samples` is empty.
  const std::vector<float> samples = file.silent ? std::vector<float>{}
                                     : file.samples.empty() ? default_samples(file)
                                                            : file.samples;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, static_cast<long>(file.channels), static_cast<long>(file.rate), file.quality) != 0) {
    ov_base::fatal("libvorbisenc refuses {} channels at {} Hz", file.channels, file.rate);
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  for (const std::string& text : file.comments) vorbis_comment_add(&comment, text.c_str());
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, file.serial);

  std::vector<std::uint8_t> out;
  ogg_page page;
  ogg_packet id, tags, setup;
  vorbis_analysis_headerout(&dsp, &comment, &id, &tags, &setup);
  // Ogg Vorbis wants the identification header alone on the first page, so it is flushed before
  // the next packet goes in. The flush after the other two headers likewise makes audio start on a
  // fresh page.
  ogg_stream_packetin(&stream, &id);
  while (ogg_stream_flush(&stream, &page) != 0) append_page(out, page);
  ogg_stream_packetin(&stream, &tags);
  ogg_stream_packetin(&stream, &setup);
  while (ogg_stream_flush(&stream, &page) != 0) append_page(out, page);

  // Moves every block the encoder has ready through analysis and bitrate management into the Ogg
  // stream. `pageout` gives a page only once enough data has gathered, so the rest stays in the
  // stream until a later call or the final flush.
  const auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append_page(out, page);
      }
    }
  };
  // Samples that don't fill a whole frame are dropped: 5 samples in 2 channels make 2 frames.
  const std::size_t frames = samples.size() / file.channels;
  for (std::size_t from = 0; from < frames; from += 1024) {
    const std::size_t n = std::min<std::size_t>(1024, frames - from);
    // libvorbis takes one array per channel, so the interleaved input is split here. The buffer is
    // good for this chunk only and is asked for again each time; 2500 frames go in as 1024, 1024
    // and 452.
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    for (std::size_t j = 0; j < n; ++j) {
      for (std::uint32_t c = 0; c < file.channels; ++c) buffer[c][j] = samples[(from + j) * file.channels + c];
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  // Writing 0 frames marks the end of the stream. It lets the encoder release the blocks it still
  // holds back and mark the last packet, so it must come before the last drain and flush.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) append_page(out, page);

  // The block and the DSP state refer to `info`, so it is cleared last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<std::uint8_t> bank_with_takes(std::string takes, std::uint32_t frames) {
  BankFile file;
  // An empty `samples` alone would mean the default one-second sine, so zero frames must be asked
  // for through `silent`.
  file.silent = frames == 0;
  for (std::uint32_t i = 0; i < frames; ++i) {
    file.samples.push_back(static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * i / 48000.0)));
  }
  file.comments = {"OV_TAKES=" + std::move(takes)};
  return write_bank(file);
}

// An Ogg page header is 27 bytes plus a table whose length is in byte 26, and the table's entries
// add up to the body size. Entries 255, 255 and 10 give a header of 30 bytes and a body of 520.
std::vector<PageSpan> page_spans(const std::vector<std::uint8_t>& bytes) {
  std::vector<PageSpan> pages;
  for (std::size_t at = 0; at + 27 <= bytes.size();) {
    if (std::memcmp(bytes.data() + at, "OggS", 4) != 0) ov_base::fatal("no Ogg page at byte {}", at);
    const std::size_t segments = bytes[at + 26];
    PageSpan span{at, 27 + segments, 0};
    for (std::size_t s = 0; s < segments; ++s) span.body += bytes[at + 27 + s];
    pages.push_back(span);
    at += span.header + span.body;
  }
  return pages;
}

void break_page_crc(std::vector<std::uint8_t>& bytes, const PageSpan& page) {
  // The XOR with a nonzero value is sure to change the byte, and a second call on the same page
  // restores it. The header stays intact, so `page_spans` still walks the file.
  bytes[page.offset + page.header + page.body / 2] ^= 0x5A;
}

void mark_not_audio(std::vector<std::uint8_t>& bytes, const PageSpan& page) {
  // Vorbis takes the lowest bit of a packet's first byte as its type, and 0 means audio.
  bytes[page.offset + page.header] |= 0x01;
  fix_checksum(bytes, page);
}

void overwrite_body(std::vector<std::uint8_t>& bytes, const PageSpan& page, std::size_t at, std::size_t count,
                    std::uint8_t value) {
  // The range is cut at the end of the body, so the next page is never touched: with a body of 30,
  // `at` 28 and `count` 6, two bytes change.
  const std::size_t end = std::min(page.body, at + count);
  for (std::size_t i = at; i < end; ++i) bytes[page.offset + page.header + i] = value;
  fix_checksum(bytes, page);
}

ReferenceRead read_with_vorbisfile(const std::vector<std::uint8_t>& bytes) {
  Memory memory{&bytes};
  OggVorbis_File vf;
  // There is no close callback because the memory belongs to the caller.
  const ov_callbacks callbacks{memory_read, memory_seek, nullptr, memory_tell};
  ReferenceRead read;
  // A failed open leaves nothing for `ov_clear` to release, so the empty result can be returned
  // directly.
  if (ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks) != 0) return read;
  const vorbis_info* info = ov_info(&vf, -1);
  read.channels = static_cast<std::uint32_t>(info->channels);
  read.rate = info->rate;
  std::vector<char> buffer(65536);
  for (;;) {
    int link = 0;
    // The arguments ask for little-endian, 2-byte, signed samples, which the copy below takes over
    // as they are. `got` counts bytes, not samples: 4096 bytes are 2048 samples over all channels.
    const long got = ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &link);
    if (got == 0) break;
    if (got < 0) {
      // An error in mid-stream counts as a refusal too. The rate and the samples read so far
      // remain, so callers must go by `channels`.
      read.channels = 0;
      break;
    }
    const std::size_t at = read.samples.size();
    read.samples.resize(at + static_cast<std::size_t>(got) / 2);
    std::memcpy(read.samples.data() + at, buffer.data(), static_cast<std::size_t>(got));
  }
  ov_clear(&vf);
  return read;
}

}  // namespace ov_audio::testing
