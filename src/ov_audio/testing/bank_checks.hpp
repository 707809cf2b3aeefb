// This file defines the damage a sound bank file can carry, for the decoder's tests and fuzz seeds, and the
// reference reader, Vorbis' own file reader (libvorbisfile), that `decode_bank` is compared with.
//
//   std::vector<std::uint8_t> bytes = sample::write_bank(file);
//   auto pages = page_spans(bytes);                  // where each Ogg page lies
//   break_page_crc(bytes, pages[2]);                 // a page whose checksum no longer holds
//   mark_not_audio(bytes, pages[2]);                 // a valid page whose first packet is no audio packet
//   overwrite_body(bytes, pages[0], 1, 6, 'x');      // an identification header without "vorbis"
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_audio::testing {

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
