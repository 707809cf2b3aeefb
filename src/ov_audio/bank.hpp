// This file defines the sound banks as the audio thread sees them: `SoundBank` (one decoded recording cut
// into takes), `BankTable` (the 22 write-once rows the game side fills and the mixer reads without locks)
// and `add_take`, the take service that adds one recorded take to a cue under construction. Decoding the
// bank files is not here: the table is filled by whoever decodes them (tests fill it with their own banks).
//
// Names: the take service is also called `request_take`; it is this `add_take`.
#pragma once

#include "ov_audio/synth.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_audio::bank {

// Number of bank rows; the row number is a bank's identity everywhere in the engine.
inline constexpr std::size_t kRows = 22;

// One take: a run of `count` frames from frame `first` of its bank's samples.
struct Take {
  std::uint32_t first = 0;
  std::uint32_t count = 0;

  friend bool operator==(const Take&, const Take&) = default;
};

// One decoded bank: mono samples at `rate` Hz, and its takes, each inside the samples.
struct SoundBank {
  std::vector<float> samples;
  float rate = 48000.0f;
  std::vector<Take> takes;
};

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
