/*
 * Encodes samples into an Ogg Vorbis file held in memory. Samples go through libvorbis analysis in
 * chunks, the finished packets go into an Ogg stream, and each completed page is appended to the
 * output. Headers must go in before audio, and the end of input must be signalled before the last
 * drain.
 */
#include "ov_audio/sample/bank_writer.hpp"

#include "ov_base/fatal.hpp"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_audio::sample {
namespace {

// Copies at once, because a page only points into the stream's storage, which later stream calls
// reuse.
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

}  // namespace

std::vector<std::uint8_t> write_bank(const BankFile& file) {
  // `silent` wins even when samples are given; otherwise an empty list selects the default sine.
  const std::vector<float> samples = file.silent            ? std::vector<float>{}
                                     : file.samples.empty() ? default_samples(file)
                                                            : file.samples;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, static_cast<long>(file.channels), static_cast<long>(file.rate), file.quality) !=
      0) {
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
  ogg_stream_packetin(&stream, &id);
  while (ogg_stream_flush(&stream, &page) != 0) append_page(out, page);
  // The flush after these two closes their page even if it is not full, where the pageout used for
  // audio would wait for more data.
  ogg_stream_packetin(&stream, &tags);
  ogg_stream_packetin(&stream, &setup);
  while (ogg_stream_flush(&stream, &page) != 0) append_page(out, page);

  const auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // No packet is requested here since the bitrate calls below hand the packets out.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append_page(out, page);
      }
    }
  };
  // A trailing partial frame is dropped: 5 samples in 2 channels make 2 frames.
  const std::size_t frames = samples.size() / file.channels;
  // 2500 frames go in as 1024, 1024 and 452.
  for (std::size_t from = 0; from < frames; from += 1024) {
    const std::size_t n = std::min<std::size_t>(1024, frames - from);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    for (std::size_t j = 0; j < n; ++j) {
      for (std::uint32_t c = 0; c < file.channels; ++c) buffer[c][j] = samples[(from + j) * file.channels + c];
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  // A count of 0 marks the end of the input, which lets the encoder release the last blocks and
  // mark the final packet.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) append_page(out, page);

  // The info is cleared last because the analysis state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<std::uint8_t> bank_with_takes(std::string takes, std::uint32_t frames) {
  BankFile file;
  // Without this, zero frames would leave the list empty and write_bank would encode its
  // one-second sine instead.
  file.silent = frames == 0;
  for (std::uint32_t i = 0; i < frames; ++i) {
    // The 48000 has to match the default rate of BankFile, which is left unchanged here.
    file.samples.push_back(static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * i / 48000.0)));
  }
  file.comments = {"OV_TAKES=" + std::move(takes)};
  return write_bank(file);
}

}  // namespace ov_audio::sample
