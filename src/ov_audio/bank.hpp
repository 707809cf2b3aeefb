// This file defines the sound banks: `decode_bank`, which turns the bytes of one Ogg Vorbis bank file into a
// `SoundBank` (one mono recording cut into takes by the file's `OV_TAKES` comment) or an error text;
// `BankTable`, the 22 write-once rows the game side fills and the mixer reads without locks; and `add_take`,
// the take service that adds one recorded take to a cue under construction.
//
// A bank file is Vorbis I in an Ogg container, any channel count and rate. Its comment `OV_TAKES` (name
// compared without ASCII case) holds the take list "start:len,start:len,...", counted in sample frames of the
// decoded file; every take must end inside the file. Channels are averaged into one; the samples are the
// 16-bit values Vorbis' own file reader gives, divided by 32768.
//
// Names: the take service is also called `request_take`; it is this `add_take`.
#pragma once

#include "ov_audio/synth.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_audio::bank {

// Number of bank rows; the row number is a bank's identity everywhere in the engine.
inline constexpr std::size_t kRows = 22;

// The bank files in bank order, below the data folder's "sounds/": `bank_names`. The game loads them and the
// sample world writes them.
inline constexpr std::array<std::string_view, kRows> kBankNames{
    "grass.ogg", "crackle.ogg", "steel.ogg", "swing.ogg",  "creak.ogg",  "howl.ogg",    "stone.ogg", "gravel.ogg",
    "floor.ogg", "splash.ogg",  "wade.ogg",  "hoof.ogg",   "horse.ogg",  "bear.ogg",    "thunder.ogg", "hit.ogg",
    "bow.ogg",   "things.ogg",  "farm.ogg",  "birds.ogg",  "ice.ogg",    "body.ogg"};

// One take: a run of `len` frames from frame `start` of its bank's samples.
struct Take {
  std::uint32_t start = 0;
  std::uint32_t len = 0;

  friend bool operator==(const Take&, const Take&) = default;
};

// One decoded bank: mono samples at `rate` Hz, and its takes, each inside the samples.
struct SoundBank {
  std::vector<float> samples;
  float rate = 48000.0f;
  std::vector<Take> takes;
};

// The longest bank `decode_bank` accepts, in sample frames (23 min at 48 kHz): a damaged file of a few
// kilobytes can claim gigabytes of audio, and real banks are far shorter.
inline constexpr std::uint64_t kMaxFrames = std::uint64_t{1} << 26;

// The error texts of `decode_bank`, each a behaviour the loader shows in its warning.
inline constexpr std::string_view kBrokenContainer = "the Ogg container is broken";
inline constexpr std::string_view kBadHeader = "a Vorbis header can't be decoded";
inline constexpr std::string_view kBadAudio = "a Vorbis audio packet can't be decoded";
inline constexpr std::string_view kNoTakes = "no OV_TAKES comment";
inline constexpr std::string_view kTooLong = "a bank longer than 67108864 frames";
inline constexpr std::string_view kNoLength = "a take without its length";
inline constexpr std::string_view kPastEnd = "a take past the end of the file";
inline constexpr std::string_view kEmptyNumber = "a take number is empty";
inline constexpr std::string_view kBadDigit = "a take number has an invalid digit";
inline constexpr std::string_view kTooLarge = "a take number is larger than 4294967295";

// Decodes a whole bank file. Pure: callable on any thread at once. Failures come in this order: the
// container or a header, a missing `OV_TAKES`, an audio packet or a bank past `kMaxFrames`, then the take
// list from its first take. `max_frames` is lowered only by tests.
std::expected<SoundBank, std::string> decode_bank(std::span<const std::uint8_t> bytes,
                                                  std::uint64_t max_frames = kMaxFrames);

// Parses a take list against a recording of `frames` sample frames (the last step of `decode_bank`).
std::expected<std::vector<Take>, std::string> parse_takes(std::string_view list, std::uint64_t frames);

// The 16-bit sample Vorbis' file reader makes of a decoded float: v * 32768 rounded to nearest (ties to
// even), clamped to the 16-bit range; NaN gives -32768 as the reader's conversion does.
std::int16_t to_i16(float v);

// Appends the frames of interleaved 16-bit samples as mono floats: each whole group of `channels` samples
// gives their sum / (channels * 32768), the sum formed in f32.
void append_frames(std::span<const std::int16_t> interleaved, std::uint32_t channels, std::vector<float>& out);

// The 22 rows. Each is written at most once, on the game side; the audio thread reads a row only after its
// write has completed (release store, acquire load) and never waits.
class BankTable {
 public:
  BankTable() = default;
  ~BankTable();
  BankTable(const BankTable&) = delete;
  BankTable& operator=(const BankTable&) = delete;

  // The row's bank, or none for an empty row or a row outside 0..21. Borrowed for the table's life.
  const SoundBank* get(std::size_t row) const;
  // Stores `bank` into an empty row; a filled row keeps its bank and `bank` is dropped. A bank with a take
  // outside its samples, or without takes, stops the program: the decoder refuses those.
  void set(std::size_t row, SoundBank bank);

 private:
  std::array<std::atomic<const SoundBank*>, kRows> rows_{};
};

// What `add_take` gives: whether a take was added, and its length in seconds at the asked rate.
struct TakeResult {
  bool added = false;
  float length = 0.0f;  // meaningful only when added
};

// Adds a take of row `row` chosen uniformly among `span` takes from `first` (clamped into the row's takes),
// at `start` seconds with `gain` and `rate`. Refused when the context has no table or the row is empty;
// refused and counted in `dropped` when 4 takes are already held. Deterministic contexts take u = 0.5.
TakeResult add_take(synth::SynthCtx& ctx, std::uint8_t row, std::uint64_t first, std::uint64_t span, float start,
                    float gain, float rate);

}  // namespace ov_audio::bank
