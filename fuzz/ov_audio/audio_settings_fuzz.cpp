// Any bytes read as an audio settings file settle after one write: reading the written text back and writing
// it again gives the same text, and every level and the threshold lie in their ranges.
#include "ov_audio/settings.hpp"
#include "ov_base/utf8.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ov_audio::settings;
  const std::string text = ov_base::from_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  const AudioSettings first = read_settings(text);
  for (const float level : {first.master, first.effects, first.ambience, first.music, first.voice}) {
    if (!(level >= 0.0f && level <= 1.0f)) std::abort();
  }
  if (!(first.threshold >= -70.0f && first.threshold <= -10.0f)) std::abort();
  const std::string written = to_text(first);
  if (to_text(read_settings(written)) != written) std::abort();
  return 0;
}
