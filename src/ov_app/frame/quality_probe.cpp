/*
 * Answers one step of the preset search from the probe record and reads a card's generation out of
 * the words of an adapter name. `probe_step` moves neither the search bounds nor `cur` and adds no
 * results: its caller does that between calls, until `lo` reaches `hi` and the next call gives the
 * verdict. The verdict's budget is worked out from the record's flags at that moment. The name
 * rules compare whole words, without regard to ASCII case.
 */
#include "ov_app/frame/quality_probe.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>

namespace ov_app::quality {
namespace {

// Equal lengths turn the prefix test into whole-word equality, so "RTX4090" written as one word
// does not count as "rtx".
bool equals_no_case(std::string_view word, std::string_view lower) {
  return word.size() == lower.size() && ov_base::starts_with_ascii_no_case(word, lower);
}

// `all_of` is true for an empty range; the empty check keeps a lone "A" from passing as a
// workstation model.
bool all_digits(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint32_t> in_generations(std::uint32_t generation) {
  if (generation < 2 || generation > 9) return std::nullopt;
  return generation;
}

}  // namespace

double probe_budget_ms(const GraphicsProbe& probe) {
  if (probe.gpu_timed) return probe.target30 ? 33.333333333333336 : 13.0;
  // At 144 Hz the 60 fps target rules: 1000 / 60 × 1.05 = 17.5 ms. At 50 Hz the display does: 21
  // ms. A rate of 0 counts as 1 and gives 1050 ms instead of a division by zero.
  const double target = probe.target30 ? 30.0 : 60.0;
  return 1000.0 / std::min(target, std::max(1.0, probe.refresh_hz)) * 1.05;
}

ProbeAnswer probe_step(GraphicsProbe& probe, std::chrono::steady_clock::time_point now) {
  // Checked before the bounds are compared because the verdict reads `presets[lo]`; an empty
  // ladder stops here too.
  if (probe.lo >= probe.presets.size()) ov_base::fatal("probe ladder");
  if (probe.lo < probe.hi) {
    if (probe.cur >= probe.presets.size()) ov_base::fatal("probe ladder");
    probe.handed_out = now;
    return probe.presets[probe.cur];
  }
  ProbeFinished finished;
  finished.results = std::exchange(probe.results, {});
  finished.refresh_hz = probe.refresh_hz;
  finished.budget_ms = probe_budget_ms(probe);
  if (now > probe.started) {
    const auto span = now - probe.started;
    // Whole seconds and the rest are converted apart and then added: 4.5 s is 4 + 500000000 / 1e9.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(span);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(span - whole);
    finished.seconds = static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
  }
  finished.gpu_timed = probe.gpu_timed;
  finished.detected = probe.presets[probe.lo];
  return finished;
}

bool has_quadro_word(std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [](std::string_view w) { return equals_no_case(w, "quadro"); });
}

std::optional<std::uint32_t> rtx_generation(std::string_view adapter_name) {
  const std::vector<std::string_view> words = ov_base::split_whitespace(adapter_name);
  const auto rtx = std::find_if(words.begin(), words.end(), [](std::string_view w) { return equals_no_case(w, "rtx"); });
  if (rtx == words.end()) return std::nullopt;
  const auto any_word = [&](std::string_view lower) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return equals_no_case(w, lower); });
  };
  // A generation's own word outranks the model number wherever it stands.
  if (any_word("blackwell")) return 5;
  if (any_word("ada")) return 4;
  if (any_word("ampere")) return 3;
  if (any_word("turing")) return 2;
  // The search starts behind the first "rtx" and passes over each "pro", so "RTX Pro pro 5000"
  // yields "5000".
  const auto model = std::find_if(rtx + 1, words.end(), [](std::string_view w) { return !equals_no_case(w, "pro"); });
  if (model == words.end()) return std::nullopt;
  const std::string_view word = *model;
  if ((word[0] == 'a' || word[0] == 'A') && all_digits(word.substr(1))) return 3;  // a workstation model
  if (!all_digits(word)) return std::nullopt;
  const std::optional<std::uint32_t> value = ov_base::parse_int<std::uint32_t>(word);
  if (!value) return std::nullopt;
  // The thousands digit is the generation (4090 / 1000 = 4), except beside the word "quadro":
  // "Quadro RTX 5000" is 2, not 5. A result outside 2 .. 9, as from 1000, gives nothing.
  if (word.size() == 4) {
    if (has_quadro_word(words)) return 2;
    return in_generations(*value / 1000);
  }
  // Two digits are a bare series: 30 / 10 = 3. Other lengths, such as "306", name no generation.
  if (word.size() == 2) return in_generations(*value / 10);
  return std::nullopt;
}

}  // namespace ov_app::quality
