/*
 * Helpers for tests on Ogg Vorbis data held in memory: `page_spans` locates the pages, three
 * functions damage a chosen page in different ways, and `read_with_vorbisfile` decodes the bytes
 * with libvorbisfile as a reference. Two of the damaging functions renew the page checksum so that
 * the page itself still passes, while `break_page_crc` leaves it stale on purpose. The edits keep
 * the size, so spans found earlier stay valid.
 */
#include "ov_audio/testing/bank_checks.hpp"

#include "ov_base/fatal.hpp"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ov_audio::testing {
namespace {

// libogg computes the checksum over header and body and writes it into the header, here directly
// in `bytes`.
void fix_checksum(std::vector<std::uint8_t>& bytes, const PageSpan& span) {
  ogg_page page;
  page.header = bytes.data() + span.offset;
  page.header_len = static_cast<long>(span.header);
  page.body = bytes.data() + span.offset + span.header;
  page.body_len = static_cast<long>(span.body);
  ogg_page_checksum_set(&page);
}

struct Memory {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

std::size_t memory_read(void* to, std::size_t size, std::size_t count, void* source) {
  auto& m = *static_cast<Memory*>(source);
  // `at` never passes the end, because reads stop there and seeks beyond it are refused, so this
  // subtraction cannot wrap around.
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
  if (to < 0 || to > size) return -1;
  m.at = static_cast<std::size_t>(to);
  return 0;
}

long memory_tell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

}  // namespace

std::vector<PageSpan> page_spans(const std::vector<std::uint8_t>& bytes) {
  std::vector<PageSpan> pages;
  for (std::size_t at = 0; at + 27 <= bytes.size();) {
    if (std::memcmp(bytes.data() + at, "OggS", 4) != 0) ov_base::fatal("no Ogg page at byte {}", at);
    // Byte 26 of the 27-byte fixed header counts the entries of the segment table after it, and
    // the body is as long as their sum. Entries 255 and 10 give a header of 29 bytes and a body of
    // 265.
    const std::size_t segments = bytes[at + 26];
    PageSpan span{at, 27 + segments, 0};
    for (std::size_t s = 0; s < segments; ++s) span.body += bytes[at + 27 + s];
    pages.push_back(span);
    at += span.header + span.body;
  }
  return pages;
}

void break_page_crc(std::vector<std::uint8_t>& bytes, const PageSpan& page) {
  // XOR with a nonzero value is sure to change the byte, and the stored checksum no longer
  // matches.
  bytes[page.offset + page.header + page.body / 2] ^= 0x5A;
}

void mark_not_audio(std::vector<std::uint8_t>& bytes, const PageSpan& page) {
  // The lowest bit of a Vorbis packet's first byte is 0 for audio. Setting it marks the packet as
  // a header, provided that a packet begins at the start of this page.
  bytes[page.offset + page.header] |= 0x01;
  fix_checksum(bytes, page);
}

void overwrite_body(std::vector<std::uint8_t>& bytes, const PageSpan& page, std::size_t at, std::size_t count,
                    std::uint8_t value) {
  // Clipped to the page's body, so a long count cannot reach into the next page.
  const std::size_t end = std::min(page.body, at + count);
  for (std::size_t i = at; i < end; ++i) bytes[page.offset + page.header + i] = value;
  fix_checksum(bytes, page);
}

ReferenceRead read_with_vorbisfile(const std::vector<std::uint8_t>& bytes) {
  Memory memory{&bytes};
  OggVorbis_File vf;
  // There is no close callback, as the caller owns the bytes.
  const ov_callbacks callbacks{memory_read, memory_seek, nullptr, memory_tell};
  ReferenceRead read;
  if (ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks) != 0) return read;
  const vorbis_info* info = ov_info(&vf, -1);
  read.channels = static_cast<std::uint32_t>(info->channels);
  read.rate = info->rate;
  std::vector<char> buffer(65536);
  for (;;) {
    int link = 0;
    // Asks for little-endian, signed 16-bit samples. The result counts bytes, hence the division
    // by 2 below.
    const long got = ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &link);
    if (got == 0) break;
    if (got < 0) {
      // A gap or damaged data makes the whole read count as failed through 0 channels, though
      // samples decoded before it stay in the result.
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
