#include "ov_audio/bank.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_audio::bank {

BankTable::~BankTable() {
  for (auto& row : rows_) delete row.load(std::memory_order_acquire);
}

const SoundBank* BankTable::get(std::size_t row) const {
  if (row >= kRows) return nullptr;
  return rows_[row].load(std::memory_order_acquire);
}

void BankTable::set(std::size_t row, SoundBank bank) {
  if (row >= kRows) ov_base::fatal("bank row {} is outside 0..21", row);
  if (bank.takes.empty()) ov_base::fatal("a stored bank has no takes");
  for (const Take& take : bank.takes) {
    if (std::uint64_t{take.first} + take.count > bank.samples.size()) ov_base::fatal("a stored bank's take runs past its samples");
  }
  if (rows_[row].load(std::memory_order_acquire) != nullptr) return;
  auto owned = std::make_unique<SoundBank>(std::move(bank));
  const SoundBank* expected = nullptr;
  if (rows_[row].compare_exchange_strong(expected, owned.get(), std::memory_order_release, std::memory_order_acquire)) {
    owned.release();  // owned by the row from now on, freed by the destructor
  }
}

TakeResult add_take(synth::SynthCtx& ctx, std::uint8_t row, std::uint64_t first, std::uint64_t span, float start,
                    float gain, float rate) {
  if (ctx.bank == nullptr) return {};
  const SoundBank* bank = ctx.bank->get(row);
  if (bank == nullptr) return {};
  if (ctx.take_count >= ctx.takes.size()) {
    ++ctx.dropped;
    return {};
  }
  const std::uint64_t count = bank->takes.size();
  first = std::min(first, count - 1);
  span = std::max<std::uint64_t>(1, std::min(count - first, span));
  const float u = ctx.deterministic ? 0.5f : ctx.uniform();
  const std::uint64_t pick = std::min(ov_base::saturating_cast<std::uint64_t>(u * static_cast<float>(span)), span - 1);
  const auto take = static_cast<std::uint16_t>(std::min<std::uint64_t>(first + pick, 0xFFFF));
  ctx.takes[ctx.take_count++] = synth::TakeRequest{start, gain, rate, take, row};
  return TakeResult{true, static_cast<float>(bank->takes[take].count) / (rate * bank->rate)};
}

}  // namespace ov_audio::bank
