// This file defines the test writer of sound bank files: Ogg Vorbis encoded with libvorbisenc, mono or with
// any channel count, at any rate, with any comments (an `OV_TAKES` take list or anything else), and the
// damage a bank file can carry. It also holds the reference reader, Vorbis' own file reader (libvorbisfile),
// that `decode_bank` is compared with.
//
//   BankFile file;                                   // mono, 48 kHz, one second of a 440 Hz sine
//   file.comments = {"OV_TAKES=0:24000,24000:24000"};
//   std::vector<std::uint8_t> bytes = write_bank(file);
//   auto pages = page_spans(bytes);                  // where each Ogg page lies
//   break_page_crc(bytes, pages[2]);                 // a page whose checksum no longer holds
//   mark_not_audio(bytes, pages[2]);                 // a valid page whose first packet is no audio packet
//   overwrite_body(bytes, pages[0], 1, 6, 'x');      // an identification header without "vorbis"
//
// Traps of the format: Vorbis is lossy, so decoded samples are near the written ones, never equal (compare
// with the reference reader for exact values); the first page holds the identification header alone and the
// comment and setup headers end on a page of their own, so audio begins on page 2; a stream of fewer frames
// than one block still decodes to exactly its frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov_audio::testing {

// What `write_bank` encodes.
struct BankFile {
  std::uint32_t channels = 1;
  std::uint32_t rate = 48000;
  // Interleaved samples in [-1, 1]; empty: one second of a 440 Hz sine at 0.5 in every channel.
  std::vector<float> samples;
  bool silent = false;                        // no samples at all (the stream holds no audio frames)
  std::vector<std::string> comments{"OV_TAKES=0:1"};  // raw comment texts, "NAME=value"
  float quality = 0.4f;                       // libvorbisenc's VBR quality, -0.1 to 1
  int serial = 0x0B5A;                        // the logical stream's serial number (links of a chain differ)
};

// The encoded file.
std::vector<std::uint8_t> write_bank(const BankFile& file);

// A file whose OV_TAKES comment is `takes`, holding `frames` frames of a sine (mono, 48 kHz).
std::vector<std::uint8_t> bank_with_takes(std::string takes, std::uint32_t frames);

// Where one Ogg page lies in a file: its first byte, its header's size and its body's size.
struct PageSpan {
  std::size_t offset = 0;
  std::size_t header = 0;
  std::size_t body = 0;
};

// The pages of a well-formed file, in order.
std::vector<PageSpan> page_spans(const std::vector<std::uint8_t>& bytes);

// Flips a byte of the page's body and leaves its checksum stale: the container is broken there.
void break_page_crc(std::vector<std::uint8_t>& bytes, const PageSpan& page);

// Sets the packet-type bit of the page body's first byte and fixes the checksum: a well-formed audio page
// whose first packet is not audio.
void mark_not_audio(std::vector<std::uint8_t>& bytes, const PageSpan& page);

// Overwrites `count` bytes of the page's body from `at` with `value` and fixes the checksum.
void overwrite_body(std::vector<std::uint8_t>& bytes, const PageSpan& page, std::size_t at, std::size_t count,
                    std::uint8_t value);

// What Vorbis' file reader makes of a file: its 16-bit interleaved samples, channel count and rate; empty
// channels when it refuses the file.
struct ReferenceRead {
  std::uint32_t channels = 0;
  long rate = 0;
  std::vector<std::int16_t> samples;
};
ReferenceRead read_with_vorbisfile(const std::vector<std::uint8_t>& bytes);

}  // namespace ov_audio::testing
