// This file defines the writer of sound bank files (the sample world's banks and the tests' own): Ogg Vorbis encoded
// with libvorbisenc, mono or with any channel count, at any rate, with any comments (an `OV_TAKES` take list or
// anything else). The damage a bank file can carry and Vorbis' own file reader, which the tests compare
// `decode_bank` with, are the tests' (ov_audio/testing/bank_checks.hpp).
//
//   BankFile file;                                   // mono, 48 kHz, one second of a 440 Hz sine
//   file.comments = {"OV_TAKES=0:24000,24000:24000"};
//   std::vector<std::uint8_t> bytes = write_bank(file);
//
// Traps of the format: Vorbis is lossy, so decoded samples are near the written ones, never equal (compare
// with the reference reader for exact values); the first page holds the identification header alone and the
// comment and setup headers end on a page of their own, so audio begins on page 2; a stream of fewer frames
// than one block still decodes to exactly its frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov_audio::sample {

// What `write_bank` encodes.
struct BankFile {
  std::uint32_t channels = 1;
  std::uint32_t rate = 48000;
  // Interleaved samples in [-1, 1]; empty: one second of a 440 Hz sine at 0.5 in every channel.
  std::vector<float> samples;
  bool silent = false;                                // no samples at all (the stream holds no audio frames)
  std::vector<std::string> comments{"OV_TAKES=0:1"};  // raw comment texts, "NAME=value"
  float quality = 0.4f;                               // libvorbisenc's VBR quality, -0.1 to 1
  int serial = 0x0B5A;                                // the logical stream's serial number (links of a chain differ)
};

// The encoded file.
std::vector<std::uint8_t> write_bank(const BankFile& file);

// A file whose OV_TAKES comment is `takes`, holding `frames` frames of a sine (mono, 48 kHz).
std::vector<std::uint8_t> bank_with_takes(std::string takes, std::uint32_t frames);

}  // namespace ov_audio::sample
