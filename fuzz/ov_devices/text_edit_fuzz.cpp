// A byte script of keys, compositions, commits, selections anywhere and pastes of any bytes: whatever it
// does, the caret and anchor stay on character boundaries within the text, the character limit holds and
// the field and its view stay UTF-8.
#include "ov_base/utf8.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_devices/input/text.hpp"
#include "ov_devices/testing/fake_clipboard.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using ov_platform::input::text::TextInput;

// Hands out the fuzz input from the front, shrinking `size` as `data` advances. Reads past the end
// give 0 or an empty run, so an operation cut short by the end of the input still gets all its
// arguments.
struct Script {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // A run of up to 15 raw bytes, any bytes at all.
  std::string_view bytes() {
    // The length byte is consumed first, then the run is clipped to what remains. The view points
    // into the fuzz input and copies nothing.
    std::size_t n = byte() & 0x0F;
    if (n > size) n = size;
    std::string_view out(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return out;
  }
};

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): C3 A9 counts as one. The
// result is meaningful only for valid UTF-8, which the caller checks first.
std::size_t chars(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool on_boundary(std::string_view text, std::size_t pos) {
  // The end of the text counts as a boundary and is tested before `text[pos]` is read. In the two
  // bytes C3 A9, positions 0 and 2 pass and 1 fails.
  return pos <= text.size() && (pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Script script{data, size};
  ov_platform::testing::FakeClipboard clip;
  TextInput field(nullptr, clip.handle());
  // Gives 0 to 8; 0 stands for no limit, as the check at the end of the loop shows. Small limits
  // are reached quickly by runs of up to 15 bytes.
  const std::size_t max_chars = script.byte() % 9;
  field.begin(script.bytes(), max_chars, {0, 0, 100, 20}, false);
  ov_platform::input::text::TextView view;
  // Every pass consumes at least the operation byte, so the loop ends with the input.
  while (script.size > 0) {
    const std::uint8_t op = script.byte();
    switch (op % 8) {
      case 0: {
        const std::uint8_t m = script.byte();
        field.set_modifiers({(m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0});
        break;
      }
      case 1: {
        // The modulus lets `kKeyCount` itself through, one past the values below it.
        const std::uint8_t key = script.byte() % (ov_platform::input::keys::kKeyCount + 1);
        const char32_t ch = script.byte();
        // A zero byte means a key without a character; others give U+0001 to U+00FF, so characters
        // of two UTF-8 bytes occur too.
        field.on_key(key, ch == 0 ? std::nullopt : std::optional<char32_t>(ch), script.bytes());
        break;
      }
      case 2:
        field.set_composition(script.bytes());
        break;
      case 3:
        field.commit(script.bytes());
        break;
      case 4:
        field.select(script.byte(), script.byte());
        break;
      case 5:
        clip.offer(std::string(script.bytes()));
        break;
      case 6:
        // Offers are served only in this operation, so other edits can fall between an offer and
        // its serving.
        clip.serve();
        field.frame_view(view);
        if (!ov_base::is_valid_utf8(view.text) || !on_boundary(view.text, view.cursor) ||
            !on_boundary(view.text, view.anchor)) {
          std::abort();
        }
        break;
      case 7:
        field.ime_disabled();
        break;
    }
    // Checked after every operation, so a failure stops at the step that caused it. The character
    // limit is applied to the text alone, not to the composition.
    const auto& edit = field.edit();
    if (!ov_base::is_valid_utf8(edit.text) || !ov_base::is_valid_utf8(edit.composition)) std::abort();
    if (!on_boundary(edit.text, edit.cursor) || !on_boundary(edit.text, edit.anchor)) std::abort();
    if (max_chars != 0 && chars(edit.text) > max_chars) std::abort();
  }
  return 0;
}
