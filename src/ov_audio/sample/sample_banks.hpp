// This file defines the sample world's 22 sound banks, the files "sounds/<name>" of the loader's
// `ov_audio::bank::kBankNames`. Each take of a bank is the synthesised form of a cue that asks for that take,
// rendered with no bank loaded (the form the game plays when the bank is missing), so a game on the sample
// world plays recorded takes of the same sounds it would otherwise synthesise, and its log carries no missing
// bank. A bank holds as many takes as its cues reach (a cue taking "every take from the first" gets a few).
//
//   ov_audio::sample::write_sample_banks(folder);    // folder/sounds/grass.ogg, ...
//   std::vector<std::uint8_t> bytes = sample_bank(9);  // "splash.ogg" alone
//
// Every take is scaled to the same peak and ends in a short fade: the cues' gains set the levels in play.
//
// The build bakes them into its data folder with tools/sample_banks (`ninja sample_banks`) and make_sample_world
// copies them beside the world it writes: rendering them takes the whole cue synthesis, which the writer of the
// world's files does not link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace ov_audio::sample {

// The cue numbers whose synthesised forms are the takes of bank `row` (0 to 21), in take order.
std::span<const std::uint8_t> sample_bank_cues(std::uint8_t row);

// The Ogg Vorbis file of bank `row`, with its `OV_TAKES` list.
std::vector<std::uint8_t> sample_bank(std::uint8_t row);

// Writes the 22 banks into `folder`/sounds (created when missing).
void write_sample_banks(const std::filesystem::path& folder);

}  // namespace ov_audio::sample
