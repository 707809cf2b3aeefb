// The fixed-width reader over bytes read back from disk (persistent parts, caches): a script of reads taken
// from the input's first bytes runs over the rest. No read crashes, reads out of bounds or allocates past the
// input; a failed take leaves the position; texts that read are valid UTF-8; the UTF-8 error text is empty
// exactly for valid text.
#include "ov_base/utf8.hpp"
#include "ov_platform/wire/reader.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

using ov_platform::wire::Reader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t script_len = size == 0 ? 0 : std::min<std::size_t>(data[0], size - 1);
  const std::span<const std::uint8_t> script(data + (size == 0 ? 0 : 1), script_len);
  const std::span<const std::uint8_t> input(data + (size == 0 ? 0 : 1) + script_len,
                                            size - (size == 0 ? 0 : 1) - script_len);
  const std::string_view as_text(reinterpret_cast<const char*>(input.data()), input.size());
  if (ov_base::utf8_error(as_text).has_value() == ov_base::is_valid_utf8(as_text)) std::abort();

  Reader r(input);
  for (const std::uint8_t op : script) {
    const std::uint64_t before = r.pos();
    bool ok = true;
    bool keeps_position_on_failure = true;
    const std::uint64_t n = op >> 4;  // small counts, and a huge one
    const std::uint64_t count = n == 15 ? UINT64_MAX / 3 : n;
    switch (op & 15) {
      case 0: ok = r.read_bool().has_value(); break;
      case 1: ok = r.read_u8().has_value(); break;
      case 2: ok = r.read_u32().has_value(); break;
      case 3: ok = r.read_u64().has_value(); break;
      case 4: ok = r.read_len().has_value(); keeps_position_on_failure = false; break;
      case 5: {
        const auto text = r.read_string();
        keeps_position_on_failure = false;
        ok = text.has_value();
        if (text && !ov_base::is_valid_utf8(*text)) std::abort();
        break;
      }
      case 6: ok = r.read_bytes(count).has_value(); break;
      case 7: ok = r.read_u16_array(count).has_value(); break;
      case 8: ok = r.read_u32_array(count).has_value(); break;
      case 9: ok = r.read_u64_array(count).has_value(); break;
      case 10: ok = r.read_u32_vec().has_value(); keeps_position_on_failure = false; break;
      case 11: ok = r.read_i32x3().has_value(); keeps_position_on_failure = false; break;
      case 12: ok = r.read_f64x2().has_value(); keeps_position_on_failure = false; break;
      case 13: ok = r.read_counted_records<std::array<std::uint32_t, 9>>().has_value(); keeps_position_on_failure = false; break;
      default: ok = r.read_records<std::array<std::uint8_t, 20>>(count).has_value(); break;
    }
    if (r.pos() > r.len()) std::abort();
    if (!ok && keeps_position_on_failure && r.pos() != before) std::abort();
  }
  return 0;
}
