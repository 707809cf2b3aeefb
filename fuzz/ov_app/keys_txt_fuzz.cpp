// Any keys.txt text reads without failing into a map where each key or mouse button sits on one slot at most
// and Escape and F3 are on none; the text written for it reads back to the same map.
#include "ov_app/controls/input_map.hpp"
#include "ov_base/utf8.hpp"
#include "ov_devices/input/keys.hpp"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ov_app::play::input_map;
  using ov_platform::input::keys::Key;
  const std::string text = ov_base::from_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  const KeyMap map = read_keys(text);
  std::set<std::pair<std::uint8_t, std::uint8_t>> seen;
  for (const auto& slots : map.slots) {
    for (const KeyBinding& b : slots) {
      if (b.none()) continue;
      if (!seen.insert({b.kind, b.code}).second) std::abort();
      if (b == key_binding(Key::Escape) || b == key_binding(Key::F3)) std::abort();
    }
  }
  if (!(read_keys(write_keys(map)) == map)) std::abort();
  return 0;
}
