// This file defines the loading of the 22 sound banks on the application side: the requests for the files
// "sounds/<name>" in bank order, the decode jobs on the job threads (`decode_bank_job`), and the per-frame
// loading step that collects the read replies, starts one job per bank file and installs each decoded bank
// into its row of the mixer's `BankTable`. A bank that can't be read or decoded leaves its row empty and is
// warned of; the cues that would play it are synthesized instead.
//
//   BankLoader loader = request_banks(ov_platform::assets::Assets::start(root));
//   every frame: load_banks(loader, *ends.banks);   // nothing more once `loader.assets` is gone
//
// The bank decoder itself is the audio engine's (`ov_audio::bank::decode_bank`).
#pragma once

#include "ov_audio/bank.hpp"
#include "ov_platform/assets.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::sound_files {

// The log target of the sound files' messages.
inline constexpr std::string_view kLogTarget = "ov_app::sound_files";

// One finished decode: the bank index and the bank or the decoder's error text.
struct BankResult {
  std::uint8_t index = 0;
  std::expected<ov_audio::bank::SoundBank, std::string> bank;
};

// The finished decodes, shared by the loader and its jobs.
struct BankResults {
  std::mutex mutex;
  std::vector<BankResult> results;  // guarded by mutex
};

// The loading state, kept while loading lasts.
struct BankLoader {
  std::optional<ov_platform::assets::Assets> assets;  // none once loading is over
  std::shared_ptr<BankResults> results;               // none once loading is over
  std::uint32_t outstanding = 0;  // files neither failed to read nor come back from their job
};

// Asks `assets` for the 22 bank files in bank order; the loader starts with 22 outstanding.
BankLoader request_banks(ov_platform::assets::Assets assets);

// The job body: decodes `bytes`, frees them, and appends the result for `index` to `results`.
void decode_bank_job(std::vector<std::uint8_t> bytes, std::uint8_t index, std::shared_ptr<BankResults> results);

// The loading step, once per frame while `loader.assets` exists: starts a decode job for each bank file that
// arrived, warns of each file that could not be read or decoded, installs each decoded bank into `table`
// (a filled row keeps its bank), and ends loading when nothing is outstanding.
void load_banks(BankLoader& loader, ov_audio::bank::BankTable& table);

}  // namespace ov_app::sound_files
