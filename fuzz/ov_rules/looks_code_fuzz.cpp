// Any text given as a looks code either parses to looks within their options that encode back to exactly
// that text, or parses to nothing; the same bytes taken as a knight's name draw valid looks, the same
// each time.
#include "ov_rules/looks.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool within_options(const ov_rules::looks::Looks& looks) {
  for (std::size_t field = 0; field < ov_rules::looks::kFieldCount; ++field) {
    if (looks.fields[field] >= ov_rules::looks::kRadix[field]) return false;
  }
  return looks.helmet <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ov_rules::looks;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto parsed = parse_looks_code(text)) {
    if (!within_options(*parsed)) std::abort();
    const LooksCode code = looks_code(*parsed);
    if (looks_code_str(code) != text) std::abort();
  }

  const Looks drawn = looks_from_text(text);
  if (!within_options(drawn) || drawn.helmet != 0) std::abort();
  if (looks_from_text(text) != drawn) std::abort();
  if (parse_looks_code(looks_code_str(looks_code(drawn))) != drawn) std::abort();
  return 0;
}
