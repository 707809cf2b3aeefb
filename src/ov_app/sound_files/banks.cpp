/*
 * Loads the sound banks in the background: request_banks asks for the files, and load_banks,
 * called again and again, hands replies to decode jobs and moves finished banks into the table.
 * Jobs and caller meet only in BankResults, under its mutex. When the outstanding count reaches
 * zero the loader drops its assets and results, and further calls return at once.
 */
#include "ov_app/sound_files/banks.hpp"

#include "ov_base/log.hpp"
#include "ov_platform/jobs.hpp"

#include <algorithm>
#include <utility>

namespace ov_app::sound_files {

using ov_audio::bank::kBankNames;

namespace {

using ov_base::LogLevel;

// Compares only the part after the last slash; the result is the bank's position in kBankNames,
// which is also its slot in the table.
std::optional<std::uint8_t> bank_index(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::size_t i = 0; i < kBankNames.size(); ++i) {
    if (kBankNames[i] == name) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// Stops at zero, because an unsigned count would wrap round and loading would never end.
void lower(std::uint32_t& outstanding) {
  if (outstanding > 0) --outstanding;
}

}  // namespace

BankLoader request_banks(ov_platform::assets::Assets assets) {
  for (const std::string_view name : kBankNames) assets.request("sounds/" + std::string(name));
  BankLoader loader;
  loader.assets.emplace(std::move(assets));
  loader.results = std::make_shared<BankResults>();
  loader.outstanding = static_cast<std::uint32_t>(kBankNames.size());
  return loader;
}

void decode_bank_job(std::vector<std::uint8_t> bytes, std::uint8_t index, std::shared_ptr<BankResults> results) {
  BankResult result{index, ov_audio::bank::decode_bank(bytes)};
  // Swapping with an empty vector frees the file's memory before the wait for the lock; clear()
  // would keep the capacity.
  std::vector<std::uint8_t>().swap(bytes);
  {
    const std::lock_guard lock(results->mutex);
    results->results.push_back(std::move(result));
  }
  // When loading is already over this share is the last one, and the result goes with the list.
  results.reset();
}

void load_banks(BankLoader& loader, ov_audio::bank::BankTable& table) {
  if (!loader.assets) return;
  for (ov_platform::assets::AssetReply& reply : loader.assets->collect()) {
    const std::optional<std::uint8_t> index = bank_index(reply.path);
    if (!reply.result) {
      ov_base::log(LogLevel::Warn, kLogTarget, "{}: {}; its sounds are synthesized", reply.path,
                   ov_platform::assets::to_string(reply.result.error()));
      lower(loader.outstanding);
      continue;
    }
    // A file that is none of the banks is dropped and never counted: loading then keeps polling.
    if (!index) continue;
    // The job owns a share of the results, so the list outlives the loader if need be.
    ov_platform::jobs::spawn([bytes = std::move(*reply.result), i = *index, results = loader.results]() mutable {
      decode_bank_job(std::move(bytes), i, std::move(results));
    });
  }
  std::vector<BankResult> finished;
  {
    const std::lock_guard lock(loader.results->mutex);
    // Taking the whole list in one swap keeps the lock short for the decoding jobs.
    finished.swap(loader.results->results);
  }
  for (BankResult& result : finished) {
    lower(loader.outstanding);
    if (!result.bank) {
      ov_base::log(LogLevel::Warn, kLogTarget, "a sound clip: {}; its sounds are synthesized", result.bank.error());
      continue;
    }
    ov_audio::bank::SoundBank& bank = *result.bank;
    bank.samples.shrink_to_fit();
    bank.takes.shrink_to_fit();
    table.set(result.index, std::move(bank));
  }
  if (loader.outstanding == 0) {
    loader.assets.reset();
    loader.results.reset();
  }
}

}  // namespace ov_app::sound_files
