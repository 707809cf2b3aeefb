// Any settings.txt text reads without failing into a record that `clamp` leaves as it is; the text written for
// it reads back to the same record.
#include "ov_app/controls/settings.hpp"
#include "ov_base/utf8.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ov_app::play::settings;
  const std::string text = ov_base::from_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  const PlaySettings settings = read_settings(text);
  if (!(clamp(settings) == settings)) std::abort();
  if (!(read_settings(settings_text(settings)) == settings)) std::abort();
  return 0;
}
